/*
 * Returns a fixed, hand-written description of the command line. Nothing here is read from the
 * option table, so a change to an option there does not reach this text and has to be repeated
 * here.
 */
#include "docs/usage_text.h"

#include <QStringList>

QString UsageText()
{
    // The list is built on the first call and kept; later calls only join it. Each QStringLiteral
    // is one output line, however many source lines it spans: the adjacent literals inside it are
    // merged without a separator, so a blank needed at a seam must stand inside one of the quotes,
    // as after "[/ih=IMAGE_HEIGHT]".
    static const QStringList kLines{
        QStringLiteral("Using: Pixcli /u=SITE_URL [/i=IMAGE_FILE_NAME] [/iw=IMAGE_WIDTH] [/ih=IMAGE_HEIGHT] "
                       "[/t=THUMB_FILE_NAME [/w=THUMB_WIDTH or /h=THUMB_HEIGHT or /p=THUMB_PERCENT]] [/o] [/r] [/c] "
                       "[/m] [/cf=CROP_HEIGHT] [/ct=CROP_HEIGHT]"),
        QStringLiteral("Where:"),
        QStringLiteral("/u=SITE_URL: site address or local HTML file name (REQUIRED),"),
        QStringLiteral("/i=IMAGE_FILE_NAME: path and file name of the image (NOT REQUIRED),"),
        QStringLiteral("/iw=IMAGE_WIDTH: set custom width of original image (NOT REQUIRED),"),
        QStringLiteral("/ih=IMAGE_HEIGHT: set custom height of original image (NOT REQUIRED),"),
        QStringLiteral("/t=THUMB_FILE_NAME: path and file name of thumbnail image (NOT REQUIRED),"),
        QStringLiteral("/w or /h or /p: size of thumbnail image in pixels or percent of original image "
                       "(REQUIRED IF /t OPTION USED),"),
        QStringLiteral("/o: open captured image with default viewer (NOT REQUIRED),"),
        QStringLiteral("/r: print captured image on default printer (NOT REQUIRED),"),
        QStringLiteral("/c: copy captured image to Windows Clipboard (NOT REQUIRED),"),
        QStringLiteral("/m: show a message window when the process will be succeed (NOT REQUIRED),"),
        QStringLiteral("/cf=CROP_HEIGHT: crop full size image to max height CROP_HEIGHT pixels,"),
        QStringLiteral("/ct=CROP_HEIGHT: crop thumbnail to max height CROP_HEIGHT pixels. (NOT REQUIRED),"),
        QStringLiteral("/bc=BACKGROUND_COLOR: background color of error message (red, yellow, green, blue, "
                       "white (DEFAULT), black),"),
        QStringLiteral("/fc=FONT_COLOR: font color of error message (red, yellow, green, blue, white, "
                       "black (DEFAULT)),"),
        QStringLiteral("/fs=FONT_SIZE: an Integer value of message font size (NOT REQUIRED),"),
        QStringLiteral("/ti=TIMEOUT: timeout interval in seconds,"),
        QStringLiteral("/dt=\"[date] [time] [top/middle/bottom]\": print date/time when the image was taken,"),
        QStringLiteral("/s: suppress all error popup messages."),
        // Any other argument is ignored without a word, so a misspelt option
        // passes unnoticed; this line is the only hint.
        QStringLiteral("Write options as shown: a slash, the name and, for a value, \"=\" and the value (in "
                       "double quotes when it holds blanks); a misspelt option is ignored without a message."),
        QStringLiteral("Please click OK and re-run the App with a proper command line!"),
    };
    // The separator goes between lines only, so the text ends without a break. The code that
    // answers --help with this text replaces exactly this pair by a line feed and adds the final
    // one itself; another separator here would pass through it unchanged.
    return kLines.join(QStringLiteral("\r\n"));
}
