/*
 * Decodes JPEG data into a QImage through a libjpeg loaded at run time, and puts the embedded
 * picture on a label. The function pointers are looked up once and shared by later decodes. A
 * libjpeg error jumps back into DecodeJpeg, which releases the decoder and returns a null image,
 * and a null image leaves the label as it was.
 */
#include "about_picture.h"

#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QPixmap>

#include <csetjmp>
#include <cstdio>
#include <type_traits>

#include <jpeglib.h>

#include "night_vision.h"

#ifndef NOCTURO_JPEG_LIBRARY
#error "NOCTURO_JPEG_LIBRARY comes from the build"
#endif

namespace {

// libjpeg's own error handler ends the process; ours returns to the caller.
struct JpegErrors {
  // Must stay the first member: libjpeg hands back a pointer to this part, and OnJpegError casts
  // it to the whole struct to reach the jump buffer.
  jpeg_error_mgr manager;
  std::jmp_buf escape;
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}

void IgnoreJpegMessage(j_common_ptr) {}

// The decoder is loaded when the first picture is shown, not with the
// window: only the About screen needs it.
struct Decoder {
  decltype(&jpeg_std_error) std_error = nullptr;
  decltype(&jpeg_CreateDecompress) create = nullptr;
  decltype(&jpeg_mem_src) mem_src = nullptr;
  decltype(&jpeg_read_header) read_header = nullptr;
  decltype(&jpeg_start_decompress) start = nullptr;
  decltype(&jpeg_read_scanlines) read_scanlines = nullptr;
  decltype(&jpeg_finish_decompress) finish = nullptr;
  decltype(&jpeg_destroy_decompress) destroy = nullptr;

  bool Loaded() const {
    return std_error && create && mem_src && read_header && start && read_scanlines && finish &&
           destroy;
  }
};

const Decoder& TheDecoder() {
  // Runs once, so a failed load is remembered too and later decodes return a null image without
  // another try.
  static const Decoder decoder = [] {
    Decoder d;
    // QLibrary's destructor does not unload the library, so the pointers outlive this local
    // object.
    QLibrary library(NOCTURO_JPEG_LIBRARY);
    if (!library.load()) return d;
    auto find = [&library](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
    };
    find(d.std_error, "jpeg_std_error");
    find(d.create, "jpeg_CreateDecompress");
    find(d.mem_src, "jpeg_mem_src");
    find(d.read_header, "jpeg_read_header");
    find(d.start, "jpeg_start_decompress");
    find(d.read_scanlines, "jpeg_read_scanlines");
    find(d.finish, "jpeg_finish_decompress");
    find(d.destroy, "jpeg_destroy_decompress");
    return d;
  }();
  return decoder;
}

}  // namespace

QImage DecodeJpeg(const unsigned char* data, size_t size) {
  const Decoder& jpeg = TheDecoder();
  if (!data || size == 0 || !jpeg.Loaded()) return {};
  jpeg_decompress_struct info;
  JpegErrors errors;
  info.err = jpeg.std_error(&errors.manager);
  // The overrides must follow std_error, which fills the manager with libjpeg's defaults.
  errors.manager.error_exit = OnJpegError;
  errors.manager.output_message = IgnoreJpegMessage;
  // Everything with a destructor lives outside the setjmp region.
  QImage image;
  if (setjmp(errors.escape)) {
    jpeg.destroy(&info);
    return {};
  }
  jpeg.create(&info, JPEG_LIB_VERSION, sizeof(info));
  jpeg.mem_src(&info, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
  jpeg.read_header(&info, TRUE);
  // read_header picks a default colour space, so RGB has to be set after it and before start,
  // which fixes the output format.
  info.out_color_space = JCS_RGB;
  jpeg.start(&info);
  image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                 QImage::Format_RGB888);
  while (info.output_scanline < info.output_height) {
    // QImage pads rows to four bytes, so a row of 5 pixels holds 15 bytes but takes 16; scanLine
    // allows for that.
    JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
    jpeg.read_scanlines(&info, &row, 1);
  }
  jpeg.finish(&info);
  jpeg.destroy(&info);
  return image;
}

void ShowAboutPicture(QLabel* image) {
  QFile file(":/about.jpg");
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.readAll();
  const QImage picture =
      DecodeJpeg(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
  if (!picture.isNull()) {
    image->setPixmap(QPixmap::fromImage(NightVision() ? InNightColours(picture) : picture));
  }
}
