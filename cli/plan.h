// nocturo-url --night and --plan: the night's facts and the objects to image,
// from the options, or from the [plan] section the window saves.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "planner/horizon.h"
#include "planner/plan_list.h"
#include "planner/planner.h"
#include "planner/zone.h"

namespace nocturo::cli {

// The planning options as given, unchecked.
struct PlanArgs {
  bool night = false;  // --night
  bool plan = false;   // --plan
  bool csv = false;
  std::map<std::string, std::string, std::less<>> values;  // option name -> value
  // --object with --mosaic: the panels' centres, all of which must be up.
  std::vector<planner::Target> mosaic_panels;
  // The frame's options as given (width, height, scale; sensor, pixel-size,
  // focal-length, reducer, binning): the camera's field for the score.
  std::map<std::string, std::string, std::less<>> frame;

  bool Wanted() const { return night || plan; }
};

// Options that only planning takes, each with a value ("site", "min-alt", ...);
// --object, --limit and --csv are shared with the other modes.
bool IsPlanningOption(std::string_view name);
// The composing options that also give --plan the camera's field.
bool IsFrameOption(std::string_view name);

// The [plan] keys nocturo-url reads; empty where the file has none.
struct SavedPlan {
  std::string file;  // for messages
  std::string latitude, longitude, height, zone, twilight, min_altitude, horizon;
  // The [camera] section Camera Framing keeps.
  std::string sensor_width, sensor_height, pixel_size, focal_length, reducer, binning;
};
SavedPlan ReadSavedPlan(const std::string& settings_file);
// The same, but nothing read, the file not even opened, when `args` give
// every option the file would stand in for.
SavedPlan SavedPlanUnlessGiven(const PlanArgs& args, const std::string& settings_file);

// Everything checked, ready to plan.
struct PlanChoice {
  planner::Site site;
  std::string town;  // "Vienna, Austria" when --site named a town
  planner::Zone zone;
  planner::CivilDate date;
  planner::Twilight twilight = planner::Twilight::kAstronomical;
  double min_altitude_deg = 30;
  planner::Horizon horizon;  // flat without --horizon or a saved one
  std::string horizon_file;
  planner::Filters filters;
  planner::SortBy sort = planner::SortBy::kBest;
  planner::Ranking ranking;  // the frame when one is known, and the Moon rule
  size_t limit = 50;
  std::optional<std::string> object;
  std::string object_list;  // --object-list: plan only that list's targets
};

// The choice, or the one-line usage problem, which names the option (or the
// settings key) at fault. `now` picks the night when --date is not given.
std::variant<PlanChoice, std::string> CheckPlanArgs(const PlanArgs& args, const SavedPlan& saved,
                                                    planner::UtcSeconds now);

// The window's settings file, read for the [plan] section.
std::string PlanSettingsFile();

// The plan's table of `rows`, its times in `zone`, fitted into `available`
// characters (0: no limit; TableWidthFor), written to `out` a block at a
// time.
void WritePlanTable(const std::vector<planner::PlannedObject>& rows, const planner::Zone& zone,
                    size_t available, FILE* out);

// Runs --night or --plan; returns the exit status.
int RunPlanning(const PlanArgs& args, const std::string& settings_file, FILE* out, FILE* err);

}  // namespace nocturo::cli
