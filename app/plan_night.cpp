#include "plan_night.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>

#include <memory>
#include <optional>

#include "catalog/catalog.h"
#include "form_settings.h"
#include "plan_night_dialog.h"
#include "plan_settings.h"
#include "plan_table_model.h"
#include "settings/ini_file.h"

namespace {

// The choices between openings; unset until the first.
std::optional<PlanSettings> g_settings;

void Open(const WindowParts& parts) {
  if (!g_settings) {
    nocturo::TIniFile ini(SettingsPath());
    g_settings = ReadPlanSettings(ini);
  }
  auto* dialog = new PlanNightDialog(*g_settings, parts.window);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  QObject::connect(dialog, &QDialog::finished, parts.window, [dialog, parts](int result) {
    g_settings = dialog->settings();
    if (result == QDialog::Accepted && dialog->chosen()) {
      // By the designation, so the texts are Look Up's own.
      const nocturo::catalog::PositionLookUp found =
          nocturo::catalog::LookUpPosition(Designation(*dialog->chosen()).toStdString());
      if (found.problem.empty()) {
        // A name in the target field would outrank the position at Run.
        parts.fields[nocturo::Field::Target]->clear();
        parts.fill_position(found.texts);
        parts.run->setFocus();
      }
    }
    // Without a window manager nothing hands the keyboard back.
    parts.window->activateWindow();
  });
  dialog->open();
}

}  // namespace

bool PlanNightOpened() { return g_settings.has_value(); }

void InstallPlanNight(const WindowParts& parts) {
  auto* plan = new QAction("Plan Night...", parts.window);
  plan->setObjectName("PlanNight");
  plan->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  QObject::connect(plan, &QAction::triggered, parts.window, [parts] { Open(parts); });
  AddMainScreenCommand(parts, plan);
  parts.save_with([](nocturo::TIniFile& ini) {
    if (g_settings) WritePlanSettings(ini, *g_settings);
  });
}
