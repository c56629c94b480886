// From the "&Run" click to the opener being handed the address: in process
// with the opener replaced by a recorder (both output types), and through the
// real desktop opener with a stand-in xdg-open that exits at once.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <string>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/application.h"
#include "app/unit1.h"
#include "shell/recording_services.h"

namespace {


nocturo::RecordingServices recorder;

void Fill() {
  Form1->ed_Hr->setText("12");
  Form1->ed_RaMin->setText("30");
  Form1->ed_RaSec->setText("45.5");
  Form1->ed_Deg->setText("-5");
  Form1->ed_DecMin->setText("30");
  Form1->Ed_DecSec->setText("15.2");
  Form1->ed_ImageSize->setText("800");
  Form1->Ed_imageHeight->setText("600");
  Form1->ed_ImageScale->setText("1.5");
  Form1->ed_Rotation->setText("0");
  Form1->FilterScreen().CheckBox4->setChecked(true);
  Form1->FilterScreen().CheckBox5->setChecked(true);
}

void ClickRun(benchmark::State& state, bool separate) {
  (separate ? Form1->SeperateBWImages1 : Form1->CombinedSDSSDR7Color1)->trigger();
  const size_t before = recorder.opened.size();
  for (auto _ : state) QTest::mouseClick(Form1->Button1, Qt::LeftButton);
  if (recorder.opened.size() - before != static_cast<size_t>(state.iterations())) {
    state.SkipWithError("a click did not open an address");
  }
}

// The real opener, with the time until xdg-open has been started.
class OpenerServices : public nocturo::RecordingServices {
 public:
  int started = 0;
  nocturo::OpenResult Open(const std::string& text) override {
    nocturo::OpenResult result = nocturo::OpenWithDesktop(text);
    if (result.started()) ++started;
    return result;
  }
};
OpenerServices opener;

void BM_RunClickToOpener(benchmark::State& state) {
  char folder[] = "/tmp/nocturo-bench-XXXXXX";
  if (!mkdtemp(folder)) return state.SkipWithError("no scratch folder");
  const std::string stand_in = std::string(folder) + "/xdg-open";
  if (symlink("/bin/true", stand_in.c_str()) != 0) return state.SkipWithError("no stand-in");
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  setenv("PATH", folder, 1);
  SetAppServices(&opener);
  Form1->SeperateBWImages1->trigger();
  for (auto _ : state) QTest::mouseClick(Form1->Button1, Qt::LeftButton);
  SetAppServices(&recorder);
  setenv("PATH", saved.c_str(), 1);
  // The stand-ins were handed to this process (see main): reap them.
  while (waitpid(-1, nullptr, 0) > 0) {
  }
  unlink(stand_in.c_str());
  rmdir(folder);
  if (opener.started != static_cast<int>(state.iterations())) {
    state.SkipWithError("a click did not start the opener");
  }
  opener.started = 0;
}

void BM_RunClickSurvey(benchmark::State& state) { ClickRun(state, true); }
void BM_RunClickChart(benchmark::State& state) { ClickRun(state, false); }
BENCHMARK(BM_RunClickSurvey)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_RunClickChart)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_RunClickToOpener)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Detached openers come back to us rather than piling up as zombies under
  // an init that does not reap.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  NocturoApplication app(argc, argv);
  ApplyApplicationLook();
  SetAppServices(&recorder);
  new TForm1;
  Form1->show();
  Fill();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete Form1;
  return 0;
}
