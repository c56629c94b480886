// nocturo-url: composes the query address from options that stand for the
// window's fields, through the same Run code as the window.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "query/query.h"
#include "shell/services.h"

namespace {

using nocturo::Field;

constexpr int kExitOk = 0;
constexpr int kExitDataError = 1;
constexpr int kExitFloatingPoint = 2;
constexpr int kExitUsage = 64;

const struct {
  const char* option;
  Field field;
} kFieldOptions[] = {
    {"target", Field::Target},     {"hr", Field::Hr},
    {"ra-min", Field::RaMin},      {"ra-sec", Field::RaSec},
    {"deg", Field::Deg},           {"dec-min", Field::DecMin},
    {"dec-sec", Field::DecSec},    {"width", Field::ImageSize},
    {"height", Field::ImageHeight}, {"scale", Field::ImageScale},
    {"rotation", Field::Rotation},
};

const char kHelp[] =
    "Usage: nocturo-url [OPTION]...\n"
    "Compose a sky-survey query address, as the Nocturo window's Run command does.\n"
    "\n"
    "Each field option sets one entry field's text exactly as given (not trimmed);\n"
    "fields not given are empty. Write --NAME=VALUE or --NAME VALUE.\n"
    "  --target=NAME      target name; when not empty, the position fields are not used\n"
    "  --hr=H --ra-min=M --ra-sec=S       right ascension (J2000.0)\n"
    "  --deg=D --dec-min=M --dec-sec=S    declination (J2000.0)\n"
    "  --width=PIXELS --height=PIXELS     output image size\n"
    "  --scale=ARCSEC     arc-seconds per pixel\n"
    "  --rotation=DEG     camera rotation, 0 to 360 (separate images only)\n"
    "  --filter=CAPTION   tick a filter box (repeatable); one of: DSS, DSS1 Blue,\n"
    "                     DSS1 Red, DSS2 Blue, DSS2 Red, DSS2 IR, SDSSdr7g, SDSSdr7i,\n"
    "                     SDSSdr7r, SDSSdr7u, SDSSdr7z\n"
    "  --color            combined SDSS-DR7 colour chart instead of separate\n"
    "                     black-and-white survey images\n"
    "  --open             also open the address with the desktop (xdg-open)\n"
    "  --help             show this text\n"
    "\n"
    "Exit status: 0 address printed on stdout; 1 input error (the Data Error\n"
    "message on stderr, line breaks as CR LF); 2 floating-point failure (the error\n"
    "report on stderr); 64 usage error.\n"
    "\n"
    "Example:\n"
    "  nocturo-url --target=\"M 82\" --width=800 --height=600 --scale=1.5 \\\n"
    "              --rotation=0 --filter=\"DSS2 Red\" --filter=\"DSS2 Blue\"\n"
    "prints\n"
    "  https://skyview.gsfc.nasa.gov/cgi-bin/runquery.pl?coordinates=J2000.0"
    "&SURVEY=DSS2+Blue&SURVEY=DSS2+Red&Position=M 82&pixels=800,600"
    "&Size=0.3333,0.2500&Rotation=-0\n";

class CommandLineFields : public nocturo::QueryFields {
 public:
  std::map<Field, std::string> texts;
  bool checked[nocturo::kFilterCount] = {};

  std::string FieldText(Field f) override {
    auto it = texts.find(f);
    return it == texts.end() ? std::string() : it->second;
  }
  bool FilterChecked(int index) override { return checked[index]; }
  std::string FilterCaption(int index) override { return nocturo::kFilterCaptions[index]; }
};

class ConsoleServices : public nocturo::DesktopServices {
 public:
  bool open_too = false;
  int status = kExitOk;

  void Open(const std::string& text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (open_too) nocturo::OpenWithDesktop(text);
  }
  void ShowDataError(const std::string& message) override {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    status = kExitDataError;
  }
  void ShowErrorReport(const std::string& message) override {
    const std::string text = nocturo::ErrorReportText(message);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    status = kExitFloatingPoint;
  }
};

int Usage(const std::string& problem) {
  std::fprintf(stderr, "nocturo-url: %s (try --help)\n", problem.c_str());
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLineFields fields;
  ConsoleServices services;
  bool separate_images = true;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0) return Usage("unexpected argument '" + arg + "'");
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    const bool has_inline_value = eq != std::string::npos;

    if (name == "help" || name == "color" || name == "open") {
      if (has_inline_value) return Usage("option --" + name + " takes no value");
      if (name == "help") {
        std::fputs(kHelp, stdout);
        return kExitOk;
      }
      if (name == "color") separate_images = false;
      if (name == "open") services.open_too = true;
      continue;
    }

    std::string value;
    if (has_inline_value) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return Usage("option --" + name + " needs a value");
    }

    if (name == "filter") {
      int found = -1;
      for (int k = 0; k < nocturo::kFilterCount; ++k) {
        if (value == nocturo::kFilterCaptions[k]) found = k;
      }
      if (found < 0) return Usage("unknown filter '" + value + "'");
      fields.checked[found] = true;
      continue;
    }

    bool known = false;
    for (const auto& option : kFieldOptions) {
      if (name == option.option) {
        fields.texts[option.field] = value;
        known = true;
      }
    }
    if (!known) return Usage("unknown option '--" + name + "'");
  }

  try {
    nocturo::RunQuery(fields, services, separate_images);
  } catch (const nocturo::FloatingPointError& e) {
    services.ShowErrorReport(e.what());
  }
  return services.status;
}
