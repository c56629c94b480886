#pragma once

#include <QImage>

class QLabel;

// Decodes a baseline JPEG with libjpeg; a null image when it cannot.
QImage DecodeJpeg(const unsigned char* data, size_t size);

// Puts the embedded about picture into `image`, drawn from its top-left,
// in night colours while night vision is on.
void ShowAboutPicture(QLabel* image);
