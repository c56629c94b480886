// One object's altitude over one night, drawn from plain curve data: the
// twilights shaded from the Sun's altitude, the minimum altitude as a line,
// the object's time above it marked, the Moon as a second curve. Colours
// come from the palette, so the night-vision palette needs nothing more.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

struct ChartCurves {
  // Moments (UTC seconds) from sunset to sunrise, evenly spaced, with the
  // altitudes in degrees at each.
  std::vector<double> times;
  std::vector<double> object_alt, moon_alt, sun_alt;
  double min_altitude = 30;
  double sun_limit = -18;              // darkness: the Sun below this
  QString object_name;                 // the legend's
  std::optional<double> now;           // drawn only inside the range
  std::function<int(double)> utc_offset;  // seconds east of UTC at a moment
  QString description;                 // what the chart shows, in words
};

class AltitudeChart : public QWidget {
  Q_OBJECT

 public:
  explicit AltitudeChart(QWidget* parent = nullptr);

  // Replaces what is drawn; empty curves draw the frame alone.
  void setCurves(ChartCurves curves);
  const ChartCurves& curves() const { return curves_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ChartCurves curves_;
};
