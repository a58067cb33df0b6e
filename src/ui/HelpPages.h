// The help pages shipped with the program (docs/help), opened in the
// desktop's browser.
#pragma once

#include <QString>

namespace rowspill {

// The page's file, searched beside the program (help/), in the installed
// share folder and in the source tree the program was built from; empty
// when none holds it.
QString HelpPagePath(const QString& page);
// Opens the page; says so in a message when it is not there.
void OpenHelpPage(const QString& page);

}  // namespace rowspill
