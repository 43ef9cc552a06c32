#include "browser/engine/renderer_end.h"

#include <gtest/gtest.h>

// How a page's process ended, from the engine's word for it and what the
// engine wrote meanwhile.

namespace {

TEST(RendererEndText, NamesAWantOfMemoryAKillAndACrash)
{
    const QString outOfMemory = QStringLiteral("The page's renderer ran out of memory");
    const QString killed = QStringLiteral("The page's renderer was killed (out of memory?)");
    const QString crashed = QStringLiteral("The page's renderer crashed (out of memory?)");
    const QByteArray heapLimit = "[1219/213201.233560:ERROR:third_party/blink/renderer/bindings/core/v8/v8_oom.cc:49] "
                                 "V8 javascript OOM (Reached heap limit).\n";
    const QByteArray chatter = "[1219/213200.792869:ERROR:dbus/bus.cc:405] Failed to connect to the bus\n";
    const struct {
        const char* status;
        QByteArray output;
        QString text;
    } cases[] = {
        {"oom", "", outOfMemory},
        {"crashed", chatter + heapLimit, outOfMemory},
        // The script heap's limit ends the process by a trap: "crashed".
        {"", heapLimit, outOfMemory},
        {"killed", chatter, killed},
        {"crashed", chatter, crashed},
        {"abnormal", "", crashed},
        // Not told (the engine ended before it said how).
        {"", "", crashed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " / " + c.output.toStdString());
        const QString text = RendererEndText(QString::fromLatin1(c.status), c.output);
        EXPECT_EQ(text.toStdString(), c.text.toStdString());
        EXPECT_TRUE(IsRendererEndText(text));
    }
    EXPECT_FALSE(IsRendererEndText(QStringLiteral("The web engine ended unexpectedly")));
}

}  // namespace
