/*
 * Until Attach runs, tick states live in a bool array alone; afterwards an attached box answers
 * for as long as it lives. Its toggles are copied back into the array, so when a box is destroyed
 * and its QPointer turns null, the last state is still there. The command helpers register actions
 * on the widgets in WindowParts.
 */
#include "window_parts.h"

#include <QAction>
#include <QCheckBox>
#include <QWidget>

bool FilterTicks::Ticked(size_t n) const {
  return boxes_[n] ? boxes_[n]->isChecked() : ticked_[n];
}

void FilterTicks::SetTicked(size_t n, bool on) {
  ticked_[n] = on;
  if (boxes_[n]) boxes_[n]->setChecked(on);
}

void FilterTicks::UntickAll() {
  for (size_t n = 0; n < ticked_.size(); ++n) SetTicked(n, false);
}

QCheckBox* FilterTicks::Box(size_t n) const { return boxes_[n]; }

std::string FilterTicks::Caption(size_t n) const {
  return boxes_[n] ? boxes_[n]->text().toStdString() : nocturo::kFilterCaptions[n];
}

void FilterTicks::Attach(const FilterBoxList& boxes) {
  for (size_t n = 0; n < boxes.size(); ++n) {
    boxes_[n] = boxes[n];
    // Set before connecting, so restoring a tick does not fire the lambda below.
    boxes[n]->setChecked(ticked_[n]);
    QObject::connect(boxes[n], &QCheckBox::toggled, boxes[n], [this, n](bool on) { ticked_[n] = on; });
  }
}

std::array<QLineEdit*, 6> FieldWidgets::Position() const {
  std::array<QLineEdit*, 6> position{};
  for (size_t k = 0; k < position.size(); ++k) position[k] = (*this)[nocturo::kPositionFields[k]];
  return position;
}

void AddMainScreenCommand(const WindowParts& parts, QAction* command) {
  parts.main_screen->addAction(command);
  parts.main_screen->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void AddWindowCommand(const WindowParts& parts, QAction* command) {
  command->setShortcutContext(Qt::WindowShortcut);
  parts.window->addAction(command);
}
