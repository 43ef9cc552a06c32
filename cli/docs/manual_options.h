#pragma once

#include <QString>

// The manual page's OPTIONS section in scdoc markup, made from the option
// table: every option by group, with the manual's text of its row.
QString ManualOptionsSection();
