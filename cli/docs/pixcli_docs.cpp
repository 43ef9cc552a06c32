// Writes what the build makes of Pixcli's option table: the manual page's
// OPTIONS section ("manual-options FILE") and the bash completion
// ("bash-completion FILE").

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>

#include "docs/bash_completion.h"
#include "docs/manual_options.h"

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fputs("usage: pixcli_docs manual-options|bash-completion FILE\n", stderr);
        return 2;
    }
    QString text;
    if (std::strcmp(argv[1], "manual-options") == 0)
        text = ManualOptionsSection();
    else if (std::strcmp(argv[1], "bash-completion") == 0)
        text = BashCompletionScript();
    else {
        std::fprintf(stderr, "pixcli_docs: unknown part %s\n", argv[1]);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0 || !file.flush()) {
        std::fprintf(stderr, "pixcli_docs: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
