#pragma once

#include <QFont>
#include <QString>

// The faces the program's windows are drawn in, and their stand-ins where a face is not
// installed. Times New Roman is the program's face for fields, labels and buttons; on Linux
// Liberation Serif, which has the same metrics, takes its place.

inline constexpr const char* kTimesNewRoman = "Times New Roman";

// Registers the stand-in faces with Qt's font matching. The program calls it once at start;
// calling it again does nothing. FaceFont calls it too, so no control depends on the order.
void InstallFontSubstitutes();

// A font of this face at this point size (Qt turns points into pixels with the display's
// vertical pixels per inch), bold weight when asked, italic when asked.
QFont FaceFont(const QString& face, int points, bool bold = false, bool italic = false);
