#include "about_picture.h"

#include <QFile>
#include <QLabel>
#include <QPixmap>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "night_vision.h"

namespace {

// libjpeg's own error handler ends the process; ours returns to the caller.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf escape;
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}

void IgnoreJpegMessage(j_common_ptr) {}

}  // namespace

QImage DecodeJpeg(const unsigned char* data, size_t size) {
  if (!data || size == 0) return {};
  jpeg_decompress_struct info;
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = OnJpegError;
  errors.manager.output_message = IgnoreJpegMessage;
  // Everything with a destructor lives outside the setjmp region.
  QImage image;
  if (setjmp(errors.escape)) {
    jpeg_destroy_decompress(&info);
    return {};
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                 QImage::Format_RGB888);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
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
