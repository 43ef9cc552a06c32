#pragma once

#include <QString>

// The Debian package of this build, as `cpack -G DEB` makes it. The test
// fixture "debian_package" makes it once for every test that looks into it;
// a test run without that fixture makes it here on first use.
// Empty, with the reason in why, when it cannot be made.
QString BuiltPackage(QString* why);

// Unpacks the package into root as dpkg would install it (dpkg -x); false,
// with the reason in why, when that fails.
bool UnpackPackage(const QString& deb, const QString& root, QString* why);
