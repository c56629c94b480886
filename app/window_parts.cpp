#include "window_parts.h"

#include <QAction>
#include <QWidget>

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
