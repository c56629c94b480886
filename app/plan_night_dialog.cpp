#include "plan_night_dialog.h"


#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QGuiApplication>
#include <QSet>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTableView>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/altitude_chart.h"
#include "app/plan_year.h"
#include "app/year_chart.h"
#include "app/night_vision.h"
#include "app/plan_list_file.h"
#include "app/plan_table_model.h"
#include "app/table_columns.h"
#include "catalog/constellations.h"
#include "lists/plan_targets.h"
#include "planner/plan_list.h"
#include "planner/gazetteer.h"
#include "planner/plan_request.h"
#include "planner/site_text.h"
#include "planner/planner.h"
#include "planner/workers.h"
#include "planner/zone.h"

namespace planner = nocturo::planner;
using nocturo::catalog::Object;

namespace {

// Long enough to cover the gap between two typed keys, short enough that
// the list seems to follow.
constexpr int kTypingPauseMs = 150;
constexpr double kChartStepSeconds = 300;

double NowSeconds() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000; }

// "HH:MM:SS.ss" or "+DD:MM:SS.s" to its value in hours or degrees.
std::optional<double> Sexagesimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const bool negative = text.front() == '-';
  if (text.front() == '-' || text.front() == '+') text.remove_prefix(1);
  double value = 0, unit = 1;
  while (!text.empty()) {
    const size_t colon = text.find(':');
    const std::optional<double> part = ParsePlanNumber(text.substr(0, colon));
    if (!part) return std::nullopt;
    value += *part * unit;
    unit /= 60;
    if (colon == std::string_view::npos) break;
    text.remove_prefix(colon + 1);
  }
  return negative ? -value : value;
}

std::optional<planner::Target> TargetOf(const Object& o) {
  const std::optional<double> ra = Sexagesimal(o.Ra()), dec = Sexagesimal(o.Dec());
  if (!ra || !dec) return std::nullopt;
  return planner::Target{*ra * 15, *dec};
}

planner::Twilight TwilightOf(const std::string& word) {
  if (word == "nautical") return planner::Twilight::kNautical;
  if (word == "civil") return planner::Twilight::kCivil;
  return planner::Twilight::kAstronomical;
}

QString Plain(QString label) { return label.remove('&').remove(':'); }

// A line edit with the place for its problem under it.
// Problems in red, light enough to read on a dark base.
QPalette ProblemPalette(QPalette pal) {
  const bool dark = pal.color(QPalette::Base).lightness() < 128;
  pal.setColor(QPalette::WindowText, dark ? QColor(0xff, 0x6b, 0x6b) : QColor(0xb0, 0x00, 0x20));
  return pal;
}

// When the chart's object stands above the minimum in darkness but behind
// the horizon: "; behind the horizon 21:05–22:40".
QString HiddenText(const ChartCurves& c, const planner::Zone& z) {
  if (c.horizon_alt.size() != c.times.size()) return QString();
  QStringList stretches;
  std::optional<double> from;
  const auto close = [&](double until) {
    if (from) {
      stretches << QString::fromStdString(z.HoursMinutes(*from)) + "\u2013" +
                       QString::fromStdString(z.HoursMinutes(until));
    }
    from.reset();
  };
  for (size_t i = 0; i < c.times.size(); ++i) {
    const bool hidden = c.sun_alt[i] < c.sun_limit && c.object_alt[i] >= c.min_altitude &&
                        c.object_alt[i] < c.horizon_alt[i];
    if (hidden && !from) from = c.times[i];
    if (!hidden) close(c.times[i]);
  }
  close(c.times.back());
  return stretches.isEmpty() ? QString() : "; behind the horizon " + stretches.join(", ");
}

struct Field {
  QFormLayout* form = nullptr;
  QLineEdit* edit = nullptr;
  QLabel* problem = nullptr;
  QAction* mark = nullptr;
};

}  // namespace

struct PlanNightDialog::Parts {
  Parts(PlanNightDialog* dialog, const PlanSettings& s, double at)
      : self(dialog), settings(s), now(at) {}
  PlanNightDialog* self;
  PlanSettings settings;
  double now;
  std::optional<Object> chosen;

  Field latitude, longitude, height, min_altitude, brighter, larger, constellations, moon, hours;
  Field town, horizon;
  nocturo::planner::Horizon planned_horizon;
  QComboBox* zone = nullptr;
  QLabel* zone_problem = nullptr;
  QFormLayout* zone_form = nullptr;
  QDateEdit* date = nullptr;
  QComboBox* twilight = nullptr;
  std::vector<std::pair<const TypeGroup*, QCheckBox*>> types;
  QCheckBox* showpieces = nullptr;
  planner::FrameSize frame;
  QLabel* facts = nullptr;
  QTableView* table = nullptr;
  QSortFilterProxyModel* proxy = nullptr;
  PlanTableModel* model = nullptr;
  AltitudeChart* chart = nullptr;
  std::unique_ptr<PlanYear> year;  // the chart's page beside the year's
  QPushButton* use = nullptr;
  QPushButton* save = nullptr;
  QPushButton* night_vision = nullptr;
  QPushButton* copy = nullptr;
  QPushButton* open_list = nullptr;
  QPushButton* clear_list = nullptr;
  QTimer* pause = nullptr;

  // An opened list's objects, planned instead of the catalogue.
  std::optional<std::vector<Object>> list_objects;
  QString list_name;
  size_t list_not_found = 0;
  void BuildListButtons(QDialogButtonBox* buttons);

  // The prepared night, kept while only the filters change.
  std::optional<planner::Night> night;
  std::optional<planner::Zone> night_zone;
  QString night_key;

  Field MakeField(QFormLayout* form, const QString& label, const QString& text,
                  const QString& placeholder, const QString& tip, QWidget* beside = nullptr);
  void BuildTownField(QFormLayout* form);
  void LookUpTown();
  void BuildHorizonField(QFormLayout* form, const std::string& path);
  void Build();
  void Mark(Field& f, const QString& problem);
  void Dim(bool stale);
  void RememberOrder();
  void RestoreOrder();
  bool Validate();
  void Plan();
  void ShowChart();
  void AddSelectedCurves(ChartCurves& c, int focused_row) const;
  void ConnectYear();
  void ShowYear(const std::optional<planner::Target>& target, const QString& name);
  void Choose(const QModelIndex& index);
  std::vector<planner::PlannedObject> RowsInViewOrder(bool selected_only) const;
};

Field PlanNightDialog::Parts::MakeField(QFormLayout* form, const QString& label,
                                        const QString& text, const QString& placeholder,
                                        const QString& tip, QWidget* beside) {
  // The problem goes on a row of its own under the field: the field stays
  // the label's sibling, which is how screen readers find its label.
  Field f;
  f.form = form;
  f.edit = new QLineEdit(text, self);
  f.edit->setPlaceholderText(placeholder);
  f.edit->setToolTip(tip);
  f.edit->setAccessibleName(Plain(label));
  f.mark = f.edit->addAction(self->style()->standardIcon(QStyle::SP_MessageBoxWarning),
                             QLineEdit::TrailingPosition);
  f.mark->setText("Problem with " + Plain(label));
  f.mark->setVisible(false);
  // The row holds its place when empty, so that a problem appearing does
  // not push the fields below it: one line, the whole text in its tip.
  f.problem = new QLabel(self);
  f.problem->setTextFormat(Qt::PlainText);
  f.problem->setFixedHeight(f.problem->fontMetrics().lineSpacing());
  auto* caption = new QLabel(label, self);
  caption->setBuddy(f.edit);
  if (beside) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(f.edit, 1);
    row->addWidget(beside);
    form->addRow(caption, row);
  } else {
    form->addRow(caption, f.edit);
  }
  form->addRow(f.problem);
  QObject::connect(f.edit, &QLineEdit::textChanged, pause, qOverload<>(&QTimer::start));
  return f;
}

void PlanNightDialog::Parts::Mark(Field& f, const QString& problem) {
  f.mark->setVisible(!problem.isEmpty());
  f.problem->setText(problem);
  f.problem->setToolTip(problem);
  f.edit->setAccessibleDescription(problem);
  f.problem->setPalette(ProblemPalette(self->palette()));
}

void PlanNightDialog::Parts::Build() {
  pause = new QTimer(self);
  pause->setSingleShot(true);
  pause->setInterval(kTypingPauseMs);

  const PlanSettings& s = settings;
  const auto text = [](const std::optional<double>& v) {
    return v ? QString::fromStdString(FormatPlanNumber(*v)) : QString();
  };

  // Where and when.
  auto* where = new QGroupBox("Where and when", self);
  auto* where_form = new QFormLayout(where);
  BuildTownField(where_form);
  latitude = MakeField(where_form, "&Latitude (north +):", text(s.latitude), "51.48",
                       "Degrees, north positive (48.2, or 48°12'N with S for south)");
  longitude = MakeField(where_form, "L&ongitude (east +):", text(s.longitude), "-0.01",
                        "Degrees, east positive, west negative (16.37, or 16°22'E with W for "
                        "west)");
  // The names a screen reader says stay short; the captions say the signs.
  latitude.edit->setAccessibleName("Latitude");
  longitude.edit->setAccessibleName("Longitude");
  height = MakeField(where_form, "&Height:", QString::fromStdString(FormatPlanNumber(s.height)), "0",
                     "Metres above sea level");

  zone = new QComboBox(where);
  zone->setEditable(true);
  zone->setInsertPolicy(QComboBox::NoInsert);
  zone->setAccessibleName("Time zone");
  zone->lineEdit()->setAccessibleName("Time zone");
  QStringList zones;
  // Region names only: the list also holds fixed offsets ("UTC+05:30"),
  // which are not zones with their rules.
  for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
    if (id.contains('/') || id == "UTC") zones << QString::fromLatin1(id);
  zone->addItems(zones);
  auto* zone_completer = new QCompleter(zones, zone);
  zone_completer->setCaseSensitivity(Qt::CaseInsensitive);
  zone_completer->setFilterMode(Qt::MatchContains);
  zone->setCompleter(zone_completer);
  const QString zone_name = QString::fromStdString(
      s.zone.empty() || !planner::Zone::Load(s.zone) ? planner::Zone::System().Name() : s.zone);
  zone->setCurrentText(zone_name);
  auto* zone_label = new QLabel("Time &zone:", where);
  zone_label->setBuddy(zone);
  where_form->addRow(zone_label, zone);
  zone_problem = new QLabel(where);
  zone_problem->setTextFormat(Qt::PlainText);
  zone_problem->setFixedHeight(zone_problem->fontMetrics().lineSpacing());
  where_form->addRow(zone_problem);
  zone_form = where_form;

  date = new QDateEdit(where);
  date->setCalendarPopup(true);
  date->setDisplayFormat("yyyy-MM-dd");
  date->setAccessibleName("Date");
  date->setToolTip("The night that begins on this date's evening");
  {
    const std::optional<planner::Zone> z = planner::Zone::Load(zone_name.toStdString());
    const planner::CivilDate d = (z ? *z : planner::Zone::System()).CurrentNight(now);
    date->setDate(QDate(d.year, d.month, d.day));
  }
  auto* date_label = new QLabel("&Date:", where);
  date_label->setBuddy(date);
  where_form->addRow(date_label, date);

  twilight = new QComboBox(where);
  twilight->addItem("Astronomical (Sun −18°)", "astronomical");
  twilight->addItem("Nautical (Sun −12°)", "nautical");
  twilight->addItem("Civil (Sun −6°)", "civil");
  twilight->setCurrentIndex(std::max(0, twilight->findData(QString::fromStdString(s.twilight))));
  twilight->setAccessibleName("Darkness");
  auto* twilight_label = new QLabel("Dar&kness:", where);
  twilight_label->setBuddy(twilight);
  where_form->addRow(twilight_label, twilight);
  min_altitude = MakeField(where_form, "&Minimum altitude:",
                           QString::fromStdString(FormatPlanNumber(s.min_altitude)), "30",
                           "Degrees above the horizon");
  BuildHorizonField(where_form, s.horizon);

  // What.
  auto* what = new QGroupBox("What", self);
  auto* what_column = new QVBoxLayout(what);
  auto* type_grid = new QGridLayout;
  int n = 0;
  for (const TypeGroup& g : TypeGroups()) {
    auto* box = new QCheckBox(g.label, what);
    box->setChecked(std::find(s.types.begin(), s.types.end(), g.word) != s.types.end());
    box->setToolTip("None ticked: galaxies, clusters and nebulae of every kind");
    QObject::connect(box, &QCheckBox::toggled, pause, qOverload<>(&QTimer::start));
    types.emplace_back(&g, box);
    type_grid->addWidget(box, n / 2, n % 2);
    ++n;
  }
  what_column->addLayout(type_grid);
  showpieces = new QCheckBox("&Showpieces only", what);
  showpieces->setChecked(s.showpieces);
  showpieces->setToolTip("Messier and Caldwell objects, and those with a common name");
  QObject::connect(showpieces, &QCheckBox::toggled, pause, qOverload<>(&QTimer::start));
  what_column->addWidget(showpieces);
  auto* what_form = new QFormLayout;
  what_column->addLayout(what_form);
  brighter = MakeField(what_form, "&Brighter than:", text(s.brighter), "any",
                       "Magnitude (V, else B); empty: any");
  larger = MakeField(what_form, "L&arger than:", text(s.larger), "any",
                     "Major axis in arc-minutes; empty: any");
  QString constellation_text;
  for (const std::string& c : s.constellations)
    constellation_text += (constellation_text.isEmpty() ? "" : ", ") + QString::fromStdString(c);
  constellations = MakeField(what_form, "Co&nstellation:", constellation_text, "any",
                             "Names or IAU abbreviations, comma-separated (Orion, UMa, Canes Venatici); "
                             "empty: any");
  moon = MakeField(what_form, "Moon at l&east:", text(s.moon_distance), "any",
                   "Degrees from the Moon; empty: any");
  hours = MakeField(what_form, "Hou&rs at least:", text(s.min_hours), "any",
                    "Hours above the minimum altitude; empty: any time above");

  auto* choices = new QVBoxLayout;
  choices->addWidget(where);
  choices->addWidget(what);
  choices->addStretch(1);

  // The list and the chart.
  facts = new QLabel(self);
  facts->setObjectName("PlanFacts");
  facts->setWordWrap(true);
  facts->setTextFormat(Qt::PlainText);
  facts->setTextInteractionFlags(Qt::TextSelectableByMouse);
  model = new PlanTableModel(self);
  proxy = new PlanSortModel(self);
  proxy->setSourceModel(model);
  proxy->setSortRole(PlanTableModel::kSortRole);
  table = new QTableView(self);
  table->setObjectName("PlanTable");
  table->setAccessibleName("Planned objects");
  table->setModel(proxy);
  table->setSortingEnabled(true);
  table->sortByColumn(-1, Qt::AscendingOrder);  // the planner's order until a header is clicked
  RestoreOrder();
  QObject::connect(table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, self,
                   [this] { RememberOrder(); });
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setTabKeyNavigation(false);
  table->setAlternatingRowColors(true);
  table->verticalHeader()->hide();
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
  table->horizontalHeader()->setStretchLastSection(true);
  // Widths from typical texts: measuring thousands of rows would cost more
  // than the planning.
  {
    const QFontMetrics fm = table->fontMetrics();
    const char* const widest[PlanTableModel::kColumnCount] = {
        "NGC 7000AB", "M 100 Name", "Score", "planetary nebula", "Const.", "Mag. ",
        "99.9′×99.9′", "mosaic 9x9", "00:00–00:00", "10 h 59 min", "00:00 (00°)", "Moon"};
    for (int c = 0; c < PlanTableModel::kColumnCount; ++c)
      table->horizontalHeader()->resizeSection(
          c, fm.horizontalAdvance(QString::fromUtf8(widest[c])) + 12);
  }
  table->horizontalHeader()->setToolTip("Click to sort; in the list, the Menu key sorts too");
  KeepColumnTextsWhole(table);
  table->setWordWrap(false);
  chart = new AltitudeChart(self);

  // The keyboard's way to sort: the Menu key (Shift+F10) in the list.
  table->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (int column = 0; column < PlanTableModel::kColumnCount; ++column) {
    const QString title = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    auto* sort = new QAction("Sort by " + title, table);
    QObject::connect(sort, &QAction::triggered, table, [this, column] {
      QHeaderView* header = table->horizontalHeader();
      const bool again = header->sortIndicatorSection() == column;
      table->sortByColumn(column, again && header->sortIndicatorOrder() == Qt::AscendingOrder
                                      ? Qt::DescendingOrder
                                      : Qt::AscendingOrder);
    });
    table->addAction(sort);
  }

  auto* list_column = new QVBoxLayout;
  list_column->addWidget(facts);
  list_column->addWidget(table, 3);
  year = std::make_unique<PlanYear>(chart, self);
  list_column->addWidget(year->pages(), 2);

  auto* buttons = new QDialogButtonBox(self);
  use = buttons->addButton("&Use", QDialogButtonBox::AcceptRole);
  use->setToolTip("Fills the position fields with the selected object (Enter in the list)");
  save = buttons->addButton("&Save List...", QDialogButtonBox::ActionRole);
  copy = buttons->addButton("&Copy", QDialogButtonBox::ActionRole);
  copy->setToolTip("The selected rows as CSV (Ctrl+C in the list)");
  BuildListButtons(buttons);
  // Night vision from here too: the window's own key does not reach a dialog.
  night_vision = buttons->addButton("Night &Vision", QDialogButtonBox::ActionRole);
  night_vision->setCheckable(true);
  night_vision->setChecked(NightVision());
  night_vision->setToolTip("Red on black for every window, to keep the eyes dark-adapted "
                           "(Ctrl+Shift+N)");
  QObject::connect(night_vision, &QPushButton::toggled, self, [](bool on) {
    if (on != NightVision()) SetNightVision(on);
  });
  QObject::connect(NightVisionChanges(), &NightVisionNotice::Switched, night_vision,
                   [b = night_vision](bool on) { b->setChecked(on); });
  QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), self),
                   &QShortcut::activated, night_vision, &QPushButton::toggle);
  QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
  // Enter in a field must not close the dialog; in the list it chooses.
  for (QPushButton* b : {use, save, copy, open_list, clear_list, night_vision, close}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }

  auto* top = new QHBoxLayout;
  auto* choices_holder = new QWidget(self);
  choices_holder->setLayout(choices);
  choices->setContentsMargins(0, 0, 0, 0);
  choices_holder->setMaximumWidth(choices_holder->fontMetrics().horizontalAdvance('x') * 48);
  top->addWidget(choices_holder, 0);
  top->addLayout(list_column, 1);
  auto* layout = new QVBoxLayout(self);
  layout->addLayout(top);
  layout->addWidget(buttons);

  QObject::connect(zone, &QComboBox::currentTextChanged, pause, qOverload<>(&QTimer::start));
  QObject::connect(date, &QDateEdit::dateChanged, pause, qOverload<>(&QTimer::start));
  QObject::connect(twilight, &QComboBox::currentIndexChanged, pause, qOverload<>(&QTimer::start));
  QObject::connect(pause, &QTimer::timeout, self, [this] { Plan(); });
  ConnectYear();
  QObject::connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, self,
                   [this] { ShowChart(); });
  QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, self,
                   [this] { ShowChart(); });
  QObject::connect(table, &QAbstractItemView::doubleClicked, self,
                   [this](const QModelIndex& i) { Choose(i); });
  QObject::connect(use, &QPushButton::clicked, self,
                   [this] { Choose(table->currentIndex()); });
  QObject::connect(close, &QPushButton::clicked, self, &QDialog::reject);
  QObject::connect(copy, &QPushButton::clicked, self, [this] {
    QApplication::clipboard()->setText(self->selectionCsv());
  });
  QObject::connect(save, &QPushButton::clicked, self, [this] {
    QString filter;
    const QString chosen = QFileDialog::getSaveFileName(self, "Save List", "plan.csv",
                                                        ListSaveFilters(), &filter);
    if (chosen.isEmpty()) return;
    const std::optional<nocturo::lists::Format> format = FormatOfSaveFilter(filter);
    const QString path = WithSuffix(chosen, format);
    const QString problem = format ? self->saveList(path, *format) : self->saveList(path);
    if (!problem.isEmpty()) QMessageBox::critical(self, "Save List", problem);
  });
}

// Open List and Clear List: a list file's targets in place of the catalogue.
void PlanNightDialog::Parts::BuildListButtons(QDialogButtonBox* buttons) {
  open_list = buttons->addButton("O&pen List...", QDialogButtonBox::ActionRole);
  open_list->setToolTip("Plans the targets of a list file tonight instead of the catalogue: "
                        "Stellarium, KStars/Ekos, SkySafari, N.I.N.A., Telescopius, CSV or names");
  clear_list = buttons->addButton("Clear L&ist", QDialogButtonBox::ActionRole);
  clear_list->setToolTip("Plans the catalogue again");
  clear_list->setEnabled(false);
  QObject::connect(open_list, &QPushButton::clicked, self, [this] {
    const QString path =
        QFileDialog::getOpenFileName(self, "Open List", QString(), ListOpenFilters());
    if (path.isEmpty()) return;
    const QString problem = self->openList(path);
    if (!problem.isEmpty()) QMessageBox::critical(self, "Open List", problem);
  });
  QObject::connect(clear_list, &QPushButton::clicked, self, [this] { self->clearList(); });
}

// While a field is wrong the list and chart are those of the last valid
// choices: shown dimmed, so that they are not read as the new ones.
void PlanNightDialog::Parts::Dim(bool stale) {
  table->setEnabled(!stale);
  chart->setEnabled(!stale);
}

void PlanNightDialog::Parts::RememberOrder() {
  const QHeaderView* header = table->horizontalHeader();
  const int column = header->sortIndicatorSection();
  settings.list_sort = column >= 0 && column < PlanTableModel::kColumnCount
                           ? model->headerData(column, Qt::Horizontal, Qt::DisplayRole)
                                 .toString().toLower().toStdString()
                           : std::string();
  settings.list_descending = header->sortIndicatorOrder() == Qt::DescendingOrder;
}

void PlanNightDialog::Parts::RestoreOrder() {
  for (int column = 0; column < PlanTableModel::kColumnCount; ++column) {
    const QString title = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    if (title.toLower().toStdString() == settings.list_sort) {
      table->sortByColumn(column, settings.list_descending ? Qt::DescendingOrder
                                                           : Qt::AscendingOrder);
      return;
    }
  }
}

// A town typed, or picked from the gazetteer's names, fills the site's
// fields and the zone; the names load when the field is first used.
void PlanNightDialog::Parts::BuildTownField(QFormLayout* form) {
  town = MakeField(form, "&Town:", QString(), "Vienna",
                   "A town's name, with its region or country after a comma where several "
                   "share it; Enter fills latitude, longitude and time zone");
  // A town is an action, not a choice the list follows.
  QObject::disconnect(town.edit, &QLineEdit::textChanged, pause, nullptr);
  QObject::connect(town.edit, &QLineEdit::textEdited, self, [this] {
    if (town.edit->completer()) return;
    QStringList names;
    for (const planner::Town& t : planner::AllTowns())
      names << QString::fromStdString(t.Label(true));
    auto* completer = new QCompleter(names, town.edit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchStartsWith);
    completer->setMaxVisibleItems(12);
    town.edit->setCompleter(completer);
    QObject::connect(completer, qOverload<const QString&>(&QCompleter::activated), self,
                     [this](const QString&) { LookUpTown(); });
    completer->complete();
  });
  QObject::connect(town.edit, &QLineEdit::returnPressed, self, [this] { LookUpTown(); });
}

void PlanNightDialog::Parts::LookUpTown() {
  const std::string text = town.edit->text().trimmed().toStdString();
  if (text.empty()) {
    Mark(town, QString());
    return;
  }
  planner::PlanTexts texts;
  texts.Set(planner::Input::kSite, text);
  const planner::PlanReading r = planner::ReadPlanRequest(texts, {}, now);
  if (const planner::InputProblem* p = r.ProblemWith(planner::Input::kSite)) {
    Mark(town, QString::fromStdString(p->reason));
    return;
  }
  if (!r.request.site) {
    Mark(town, "Not a town: type its name, as Vienna");
    return;
  }
  Mark(town, QString());
  const auto degrees = [](double v) { return QString::number(v, 'f', 4); };
  latitude.edit->setText(degrees(r.request.site->latitude_deg));
  longitude.edit->setText(degrees(r.request.site->longitude_deg));
  zone->setCurrentText(QString::fromStdString(r.request.zone.Name()));
  town.edit->setToolTip(QString::fromStdString(r.request.town));
  pause->start();
}

// The horizon file: typed, or chosen with the button beside it.
void PlanNightDialog::Parts::BuildHorizonField(QFormLayout* form, const std::string& path) {
  auto* choose = new QPushButton("Bro&wse...", self);
  choose->setAutoDefault(false);
  choose->setToolTip("Choose a horizon file");
  horizon = MakeField(form, "Horizon &file:", QString::fromStdString(path), "none: flat",
                      "Azimuth-altitude pairs, a .hrz or .hpts file, or a landscape.ini; "
                      "objects count as up only above it",
                      choose);
  QObject::connect(choose, &QPushButton::clicked, self, [this] {
    const QString path = QFileDialog::getOpenFileName(
        self, "Horizon File", horizon.edit->text(),
        "Horizons (*.txt *.hrz *.hpts *.csv *.ini);;All files (*)");
    if (!path.isEmpty()) horizon.edit->setText(path);
  });
}

bool PlanNightDialog::Parts::Validate() {
  using planner::Input;
  // The fields' texts go through the planner's one reader; its problems
  // mark the fields they name.
  const std::pair<Input, Field*> fields[] = {
      {Input::kLatitude, &latitude},       {Input::kLongitude, &longitude},
      {Input::kHeight, &height},           {Input::kMinAltitude, &min_altitude},
      {Input::kBrighter, &brighter},       {Input::kLarger, &larger},
      {Input::kConstellations, &constellations}, {Input::kMoonDistance, &moon},
      {Input::kMinHours, &hours}};
  planner::PlanTexts texts;
  for (const auto& [input, f] : fields) {
    const std::string text = f->edit->text().trimmed().toStdString();
    if (!text.empty()) texts.Set(input, text);
  }
  texts.Set(Input::kZone, zone->currentText().trimmed().toStdString());
  texts.Set(Input::kHorizon, horizon.edit->text().trimmed().toStdString());
  const planner::PlanReading reading = planner::ReadPlanRequest(texts, {}, now);
  {
    const planner::InputProblem* p = reading.ProblemWith(Input::kHorizon);
    Mark(horizon, p ? QString::fromStdString(p->reason) : QString());
    if (!p) {
      settings.horizon = horizon.edit->text().trimmed().toStdString();
      planned_horizon = reading.request.horizon;
    }
  }
  for (const auto& [input, f] : fields) {
    const planner::InputProblem* p = reading.ProblemWith(input);
    Mark(*f, p ? QString::fromStdString(p->reason) : QString());
  }
  const auto fine = [&](Input input) { return !reading.ProblemWith(input); };
  const auto given = [&](Input input) { return texts.Get(input) != nullptr; };

  // Each field keeps its last valid value; an empty one its default.
  if (fine(Input::kLatitude))
    settings.latitude = given(Input::kLatitude)
                            ? planner::ParseCoordinate(*texts.Get(Input::kLatitude),
                                                       planner::Axis::kLatitude)
                            : std::nullopt;
  if (fine(Input::kLongitude))
    settings.longitude = given(Input::kLongitude)
                             ? planner::ParseCoordinate(*texts.Get(Input::kLongitude),
                                                        planner::Axis::kLongitude)
                             : std::nullopt;
  if (fine(Input::kHeight))
    settings.height = given(Input::kHeight) ? *ParsePlanNumber(*texts.Get(Input::kHeight)) : 0;
  const planner::PlanRequest& r = reading.request;
  if (fine(Input::kMinAltitude)) settings.min_altitude = r.min_altitude_deg;
  if (fine(Input::kBrighter)) settings.brighter = r.filters.brighter_than;
  if (fine(Input::kLarger)) settings.larger = r.filters.larger_than_arcmin;
  if (fine(Input::kMoonDistance)) settings.moon_distance = r.filters.min_moon_distance_deg;
  if (fine(Input::kMinHours)) settings.min_hours = r.filters.min_hours;
  if (fine(Input::kConstellations)) {
    settings.constellations.clear();
    for (const QString& w : constellations.edit->text().split(',', Qt::SkipEmptyParts))
      if (!w.trimmed().isEmpty()) settings.constellations.push_back(w.trimmed().toStdString());
  }

  if (const planner::InputProblem* p = reading.ProblemWith(Input::kZone)) {
    zone_problem->setText(QString::fromStdString(p->reason));
    zone_problem->setPalette(ProblemPalette(self->palette()));
    zone->setAccessibleDescription(zone_problem->text());
  } else {
    settings.zone = zone->currentText().trimmed().toStdString();
    zone_problem->clear();
    zone->setAccessibleDescription(QString());
  }
  settings.twilight = twilight->currentData().toString().toStdString();
  settings.types.clear();
  for (const auto& [group, box] : types)
    if (box->isChecked()) settings.types.push_back(group->word);
  settings.showpieces = showpieces->isChecked();
  return reading.Ok();
}

void PlanNightDialog::Parts::Plan() {
  const bool valid = Validate();
  Dim(!valid);
  if (!valid) {
    facts->setText("Correct the marked fields to update the list.");
    emit self->listUpdated();
    return;
  }
  if (!settings.HasSite()) {
    model->setRows({}, planner::Zone::System());
    chart->setCurves({});
    year->Request(std::nullopt);
    facts->setText("A site is needed: type its latitude and longitude, or a town.");
    emit self->listUpdated();
    return;
  }
  const planner::Zone z = *planner::Zone::Load(settings.zone);
  const QDate d = date->date();
  const QString key = QString("%1 %2 %3 %4 %5 %6 %7")
                          .arg(*settings.latitude, 0, 'g', 17)
                          .arg(*settings.longitude, 0, 'g', 17)
                          .arg(settings.height, 0, 'g', 17)
                          .arg(QString::fromStdString(settings.zone), d.toString(Qt::ISODate),
                               QString::fromStdString(settings.twilight))
                          .arg(settings.min_altitude, 0, 'g', 17) +
                      " " + QString::fromStdString(settings.horizon);
  if (!night || key != night_key) {
    const planner::Span span = z.NightSpan({d.year(), d.month(), d.day()});
    night.emplace(planner::Site{*settings.latitude, *settings.longitude, settings.height}, span,
                  TwilightOf(settings.twilight), settings.min_altitude, planned_horizon);
    night_zone = z;
    night_key = key;
  }
  const planner::NightFacts& f = night->Facts();
  const QString kind = twilight->currentText().section(' ', 0, 0).toLower();
  if (!z.HasDate({d.year(), d.month(), d.day()})) {
    // No lighter darkness would help: the zone's clocks jumped over the day.
    model->setRows({}, z);
    chart->setCurves({});
    facts->setText(QString("%1 does not exist in %2: its clocks skipped that day.")
                       .arg(d.toString(Qt::ISODate), QString::fromStdString(z.Name())));
    emit self->listUpdated();
    return;
  }
  if (f.darkness == planner::NightFacts::Darkness::kNone) {
    model->setRows({}, z);
    chart->setCurves({});
    year->Request(std::nullopt);
    facts->setText(
        QString("No %1 darkness on this night at this site%2.")
            .arg(kind, settings.twilight == "civil" ? QString()
                                                    : QString(": try a lighter kind of darkness")));
    emit self->listUpdated();
    return;
  }

  planner::Filters filters;
  for (const std::string& word : settings.types) {
    if (const TypeGroup* g = FindTypeGroup(word))
      for (std::string_view code : g->codes)
        if (std::find(filters.types.begin(), filters.types.end(), code) == filters.types.end())
          filters.types.emplace_back(code);
  }
  filters.brighter_than = settings.brighter;
  filters.larger_than_arcmin = settings.larger;
  for (const std::string& word : settings.constellations)
    for (std::string_view code : nocturo::catalog::ConstellationCodes(word))
      filters.constellations.emplace_back(code);
  filters.min_moon_distance_deg = settings.moon_distance;
  filters.min_hours = settings.min_hours;
  filters.showpieces = settings.showpieces;
  planner::Ranking ranking;
  ranking.frame = frame;

  // Keep the selected object selected when it stays in the list.
  std::optional<uint32_t> selected;
  if (const QModelIndex current = proxy->mapToSource(table->currentIndex()); current.isValid())
    selected = model->rows()[static_cast<size_t>(current.row())].object.Index();

  std::vector<std::string> left_out;
  std::vector<planner::PlannedObject> rows =
      list_objects
          ? nocturo::lists::PlanListObjects(*night, *list_objects, filters.min_hours, 0, left_out,
                                            ranking)
          : planner::PlanCatalogue(*night, filters, planner::SortBy::kBest, 0, ranking);
  const size_t count = rows.size();
  model->setRows(std::move(rows), z);

  QString line;
  if (f.darkness == planner::NightFacts::Darkness::kAllDay) {
    line = "Dark all day (polar night)";
  } else {
    line = QString("Dark %1 to %2").arg(QString::fromStdString(z.HoursMinutes(f.dusk)),
                                        QString::fromStdString(z.HoursMinutes(f.dawn)));
  }
  line += QString(" · Moon %1% lit").arg(f.moon_illumination_percent, 0, 'f', 0);
  if (f.moon_rise) line += ", rises " + QString::fromStdString(z.HoursMinutes(*f.moon_rise));
  if (f.moon_set) line += ", sets " + QString::fromStdString(z.HoursMinutes(*f.moon_set));
  line += QString(" · %1 object%2").arg(count).arg(count == 1 ? "" : "s");
  if (list_objects) {
    line += QString(" of the list %1").arg(list_name);
    if (list_not_found > 0) line += QString(" (%1 not in the catalogue)").arg(list_not_found);
  }
  facts->setText(line);

  int row = 0;
  if (selected) {
    for (int r = 0; r < model->rowCount(); ++r)
      if (model->rows()[static_cast<size_t>(r)].object.Index() == *selected) {
        row = proxy->mapFromSource(model->index(r, 0)).row();
        break;
      }
  }
  if (model->rowCount() > 0) {
    table->selectionModel()->setCurrentIndex(
        proxy->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  ShowChart();
  emit self->listUpdated();
}

void PlanNightDialog::Parts::ShowChart() {
  const QModelIndex current = proxy->mapToSource(table->currentIndex());
  if (!current.isValid() || !night || !night_zone) {
    chart->setCurves({});
    year->Request(std::nullopt);
    return;
  }
  const planner::PlannedObject& p = model->rows()[static_cast<size_t>(current.row())];
  const std::optional<planner::Target> target = TargetOf(p.object);
  if (!target) {
    chart->setCurves({});
    ShowYear(std::nullopt, {});
    return;
  }
  const planner::NightFacts& f = night->Facts();
  const double begin = f.sunset.value_or(f.span.begin), end = f.sunrise.value_or(f.span.end);
  ChartCurves c;
  const int steps = std::max(2, static_cast<int>(std::ceil((end - begin) / kChartStepSeconds)));
  for (int i = 0; i <= steps; ++i) {
    const double t = begin + (end - begin) * i / steps;
    c.times.push_back(t);
    c.object_alt.push_back(night->ObservedAltitudeDeg(*target, t));
    c.moon_alt.push_back(night->MoonAltitudeDeg(t));
    c.sun_alt.push_back(night->SunAltitudeDeg(t));
    if (!night->GetHorizon().Flat())
      c.horizon_alt.push_back(
          night->GetHorizon().AltitudeDeg(night->ObservedAzimuthDeg(*target, t)));
  }
  c.min_altitude = night->MinAltitudeDeg();
  c.sun_limit = planner::SunLimitDeg(TwilightOf(settings.twilight));
  if (now >= f.span.begin && now < f.span.end) c.now = now;
  const planner::Zone z = *night_zone;
  c.utc_offset = [z](double t) { return z.OffsetSeconds(t); };
  QString name = PopularName(p.object);
  if (name.isEmpty() || !name.startsWith("M ")) name = Designation(p.object);
  c.object_name = name;
  c.description = ChartDescription(name, p.visibility, c.min_altitude, z) + HiddenText(c, z);
  AddSelectedCurves(c, current.row());
  chart->setCurves(std::move(c));
  ShowYear(target, name);
}

// The Year page: a night chosen there becomes the dialog's date.
void PlanNightDialog::Parts::ConnectYear() {
  QObject::connect(year->chart(), &YearChart::nightChosen, date,
                   [this](planner::CivilDate d) { date->setDate(QDate(d.year, d.month, d.day)); });
  QObject::connect(date, &QDateEdit::dateChanged, year->chart(), [this](const QDate& d) {
    year->MarkDate({d.year(), d.month(), d.day()});
  });
  const QDate d = date->date();
  year->MarkDate({d.year(), d.month(), d.day()});
}

// The selected object's coming year at the dialog's site, from tonight.
void PlanNightDialog::Parts::ShowYear(const std::optional<planner::Target>& target,
                                      const QString& name) {
  if (!target || !night || !night_zone) {
    year->Request(std::nullopt);
    return;
  }
  YearRequest r{*target, name,
                {night->GetSite(), TwilightOf(settings.twilight), night->MinAltitudeDeg(),
                 night->GetHorizon(), std::nullopt},
                *night_zone, night_zone->CurrentNight(now)};
  year->Request(std::move(r));
}

// Every other selected row's curve beside the focused one's, at the same
// moments; a few dozen at most, so that a whole list selected stays legible.
void PlanNightDialog::Parts::AddSelectedCurves(ChartCurves& c, int focused_row) const {
  constexpr int kMostCurves = 24;
  for (const QModelIndex& index : table->selectionModel()->selectedRows()) {
    const QModelIndex source = proxy->mapToSource(index);
    if (!source.isValid() || source.row() == focused_row) continue;
    if (static_cast<int>(c.others.size()) >= kMostCurves) break;
    const planner::PlannedObject& o = model->rows()[static_cast<size_t>(source.row())];
    const std::optional<planner::Target> target = TargetOf(o.object);
    if (!target) continue;
    ChartCurves::Other other;
    other.name = PopularName(o.object);
    if (other.name.isEmpty() || !other.name.startsWith("M ")) other.name = Designation(o.object);
    for (const double t : c.times) other.alt.push_back(night->ObservedAltitudeDeg(*target, t));
    c.others.push_back(std::move(other));
  }
  if (!c.others.empty()) {
    c.description += QString("; with %1 more selected").arg(c.others.size());
  }
}

void PlanNightDialog::Parts::Choose(const QModelIndex& index) {
  const QModelIndex source = proxy->mapToSource(index);
  if (!source.isValid()) return;
  chosen = model->rows()[static_cast<size_t>(source.row())].object;
  self->accept();
}

std::vector<planner::PlannedObject> PlanNightDialog::Parts::RowsInViewOrder(
    bool selected_only) const {
  std::vector<planner::PlannedObject> rows;
  for (int r = 0; r < proxy->rowCount(); ++r) {
    const QModelIndex at = proxy->index(r, 0);
    if (selected_only && !table->selectionModel()->isRowSelected(r, {})) continue;
    rows.push_back(model->rows()[static_cast<size_t>(proxy->mapToSource(at).row())]);
  }
  return rows;
}

PlanNightDialog::PlanNightDialog(const PlanSettings& settings, QWidget* parent,
                                 std::optional<double> now)
    : QDialog(parent), d_(std::make_unique<Parts>(this, settings, now.value_or(NowSeconds()))) {
  setObjectName("PlanNightDialog");
  setWindowTitle("Plan Night");
  // The catalogue is planned on the workers: they start while the dialog is built.
  planner::StartWorkers();
  d_->Build();
  d_->table->installEventFilter(this);
  // Wide enough for every column where the screen allows.
  QSize size(1150, 680);
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableSize() - QSize(24, 48));
  resize(size);
  if (!settings.HasSite()) d_->latitude.edit->setFocus();
  else d_->table->setFocus();
  updateNow();
}

PlanNightDialog::~PlanNightDialog() = default;

bool PlanNightDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == d_->table && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      d_->Choose(d_->table->currentIndex());
      return true;
    }
    if (key->matches(QKeySequence::Copy)) {
      QApplication::clipboard()->setText(selectionCsv());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

std::optional<Object> PlanNightDialog::chosen() const { return d_->chosen; }
PlanSettings PlanNightDialog::settings() const { return d_->settings; }

void PlanNightDialog::updateNow() {
  d_->pause->stop();
  d_->Plan();
}

QString PlanNightDialog::selectionCsv() const {
  if (!d_->night_zone) return QString();
  return QString::fromStdString(planner::PlanCsv(d_->RowsInViewOrder(true), *d_->night_zone));
}

QString PlanNightDialog::saveList(const QString& path) const {
  if (!d_->night_zone) return "There is no list to save yet.";
  const std::string csv = planner::PlanCsv(d_->RowsInViewOrder(false), *d_->night_zone);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size()) ||
      !file.commit()) {
    return QString("Could not save the list to %1: %2").arg(path, file.errorString());
  }
  return QString();
}

QString PlanNightDialog::saveList(const QString& path, nocturo::lists::Format format) const {
  if (!d_->night_zone) return "There is no list to save yet.";
  return SaveRowsAsList(d_->RowsInViewOrder(false), d_->settings.min_altitude, format, path);
}

QString PlanNightDialog::openList(const QString& path) {
  std::vector<std::string> not_found;
  std::string problem;
  auto objects = nocturo::lists::ReadListObjects(path.toStdString(), not_found, problem);
  if (!objects) {
    QString reason = QString::fromStdString(problem);
    reason[0] = reason[0].toUpper();
    return reason + ".";
  }
  d_->list_objects = std::move(*objects);
  d_->list_name = QFileInfo(path).fileName();
  d_->list_not_found = not_found.size();
  d_->clear_list->setEnabled(true);
  d_->Plan();
  return QString();
}

void PlanNightDialog::clearList() {
  d_->list_objects.reset();
  d_->list_name.clear();
  d_->list_not_found = 0;
  d_->clear_list->setEnabled(false);
  d_->Plan();
}

bool PlanNightDialog::listOpen() const { return d_->list_objects.has_value(); }

QTableView* PlanNightDialog::table() const { return d_->table; }
AltitudeChart* PlanNightDialog::chart() const { return d_->chart; }

void PlanNightDialog::setFrame(const nocturo::planner::FrameSize& frame) {
  d_->frame = frame;
  d_->Plan();
}
YearChart* PlanNightDialog::yearChart() const { return d_->year->chart(); }
QTabWidget* PlanNightDialog::views() const { return d_->year->pages(); }
QLabel* PlanNightDialog::facts() const { return d_->facts; }
