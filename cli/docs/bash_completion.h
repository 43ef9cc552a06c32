#pragma once

#include <QString>

// Pixcli's completion for bash, made from the option table: option names
// after "/", file names after the options whose value is a file ("/i=",
// "/t=", "/l="). Installed as share/bash-completion/completions/Pixcli.
QString BashCompletionScript();
