#include "docs/bash_completion.h"

#include <QStringList>

#include "options/option_table.h"

QString BashCompletionScript()
{
    QStringList options;
    QStringList filePatterns;
    for (const OptionRow& row : PixcliOptionTable()) {
        // The trailing "=" also tells the script to add no blank after the name. Names must be
        // lower case in the table, because the script compares them with the lowered word.
        options << (row.kind == OptionKind::Flag ? QString(row.name) : row.name + u'=');
        if (row.completion == ValueCompletion::FileName)
            filePatterns << row.name + QStringLiteral("=*");
    }
    const QString script = QStringLiteral(R"(# bash completion for Pixcli, made from its option table.

_Pixcli()
{
    local options='%1'
    # The word as typed: bash splits words at "=" and ":" itself.
    local line=${COMP_LINE:0:COMP_POINT}
    local word=${line##*[[:space:]]}
    word=${word#\"}
    local lowered=${word,,}
    COMPREPLY=()
    case $lowered in
        %2)
            local name=${word%%=*} value=${word#*=}
            local prefix=
            # When "=" does not split words, the whole word is replaced.
            [[ $COMP_WORDBREAKS == *=* ]] || prefix="$name="
            compopt -o filenames 2>/dev/null
            local IFS=$'\n'
            local file
            for file in $(compgen -f -- "$value"); do
                COMPREPLY+=("$prefix$file")
            done
            ;;
        /*)
            local option
            for option in $options; do
                [[ $option == "$lowered"* ]] && COMPREPLY+=("$option")
            done
            # A value follows a name ending in "=" without a blank.
            [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
            ;;
    esac
    return 0
}
complete -F _Pixcli Pixcli
)");
    // Both texts go in at once, and the "%%" in the script survives, since arg only replaces a "%"
    // followed by a number.
    return script.arg(options.join(u' '), filePatterns.join(u'|'));
}
