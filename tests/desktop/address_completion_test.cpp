// The address box offers its history while the user types, and captures
// exactly what was typed unless an entry was chosen.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "desktop/window_fixture.h"
#include "support/wait_until.h"

namespace {

class AddressCompletionTest : public WindowTest {
protected:
    void SetUp() override { server.Serve(QStringLiteral("/fixed.html"), kBandedPage); }

    QComboBox* Address() const { return Control<QComboBox>("ComboBoxAddress"); }

    // The window, set to save each capture as page.png.
    void OpenWindowToSave()
    {
        OpenWindow();
        SetChecked("CheckBoxSave", true);
        TypeInto("EditFile", TempPath(QStringLiteral("page.png")));
    }

    // Empties the address box and types text into it, key by key, as the
    // keyboard gives it to the window.
    void TypeAddress(const QString& text)
    {
        Activate();
        Address()->setFocus(Qt::TabFocusReason);
        PressKey(Form()->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        PressKey(Form()->windowHandle(), Qt::Key_Delete);
        TypeKeys(Form()->windowHandle(), text);
    }

    // The list of completions shown now, waiting for it.
    static QAbstractItemView* ShownCompletions()
    {
        QAbstractItemView* list = nullptr;
        WaitUntil(
            [&] {
                list = qobject_cast<QAbstractItemView*>(QApplication::activePopupWidget());
                return list && list->isVisible();
            },
            10000);
        return list && list->objectName() == QLatin1String("AddressCompletions") ? list : nullptr;
    }

    static QStringList Rows(const QAbstractItemView* list)
    {
        QStringList rows;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            rows << list->model()->index(row, 0).data().toString();
        return rows;
    }

    // Enter in the window, then the success message, answered.
    SeenDialog EnterAndCapture()
    {
        const size_t before = dialogs.Seen().size();
        dialogs.Expect();
        PressKey(Form()->windowHandle(), Qt::Key_Return);
        EXPECT_TRUE(dialogs.WaitForDialogs(before + 1));
        EXPECT_TRUE(WaitIdle());
        TrackEngine();
        return dialogs.Seen().size() > before ? dialogs.Seen()[before] : SeenDialog{};
    }

    QString SuccessText(const QString& address) const
    {
        return QStringLiteral("Site %1 was successfully saved as %2.")
            .arg(address, TempPath(QStringLiteral("page.png")));
    }

    // The requests of the page, with their query strings.
    QStringList PageRequests() const
    {
        QStringList pages;
        for (const QString& request : server.Requests())
            if (request.startsWith(QLatin1String("/fixed.html")))
                pages << request;
        return pages;
    }
};

TEST_F(AddressCompletionTest, EnterOnATypedPrefixOfAHistoryEntryCapturesWhatWasTyped)
{
    OpenWindowToSave();
    const QString longer = server.Url("/fixed.html?delay_ms=8000");
    const QString typed = server.Url("/fixed.html");

    TypeAddress(longer);
    EXPECT_EQ(EnterAndCapture().text, SuccessText(longer));
    ASSERT_EQ(PageRequests(), QStringList{"/fixed.html?delay_ms=8000"});

    // The longer entry is offered, and nothing of it is filled in.
    TypeAddress(typed);
    QAbstractItemView* list = ShownCompletions();
    ASSERT_NE(list, nullptr) << "no completions shown";
    EXPECT_EQ(Rows(list), QStringList{longer});
    EXPECT_FALSE(list->currentIndex().isValid());
    EXPECT_EQ(Address()->currentText(), typed);

    EXPECT_EQ(EnterAndCapture().text, SuccessText(typed));
    EXPECT_EQ(PageRequests(), (QStringList{"/fixed.html?delay_ms=8000", "/fixed.html"}));
    EXPECT_EQ(Address()->currentText(), typed);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The history as before: the new address on top.
    ASSERT_EQ(Address()->count(), 2);
    EXPECT_EQ(Address()->itemText(0), typed);
    EXPECT_EQ(Address()->itemText(1), longer);
}

TEST_F(AddressCompletionTest, OnlyAChosenEntryGoesIntoTheBox)
{
    OpenWindowToSave();
    const QString a = server.Url("/fixed.html?a=1");
    const QString b = server.Url("/other.html");
    const QString c = server.Url("/fixed.html?c=3");
    Address()->addItems({c, b, a});  // newest first

    // Matching anywhere in the entry, letter case aside, newest first.
    TypeAddress(QStringLiteral("FIXED"));
    QAbstractItemView* list = ShownCompletions();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Rows(list), (QStringList{c, a}));
    EXPECT_EQ(Address()->currentText(), QStringLiteral("FIXED"));

    // Leaving the box keeps the typed text.
    PressKey(Form()->windowHandle(), Qt::Key_Tab);
    EXPECT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }, 10000));
    EXPECT_EQ(Address()->currentText(), QStringLiteral("FIXED"));
    EXPECT_NE(QApplication::focusWidget(), static_cast<QWidget*>(Address()->lineEdit()));

    // Escape closes the list and leaves the typed text.
    TypeAddress(QStringLiteral("fix"));
    ASSERT_NE(ShownCompletions(), nullptr);
    PressKey(Form()->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }, 10000));
    EXPECT_EQ(Address()->currentText(), QStringLiteral("fix"));

    // A click on an entry takes it.
    TypeAddress(QStringLiteral("other"));
    list = ShownCompletions();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Rows(list), QStringList{b});
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }, 10000));
    EXPECT_EQ(Address()->currentText(), b);
    RunEventLoopFor(300);
    EXPECT_EQ(WindowState(), QStringLiteral("idle"));

    // The arrow keys choose; Enter captures the entry chosen.
    TypeAddress(QStringLiteral("fixed"));
    list = ShownCompletions();
    ASSERT_NE(list, nullptr);
    PressKey(Form()->windowHandle(), Qt::Key_Down);
    PressKey(Form()->windowHandle(), Qt::Key_Down);
    EXPECT_EQ(Address()->currentText(), a);
    EXPECT_EQ(EnterAndCapture().text, SuccessText(a));
    EXPECT_EQ(PageRequests(), QStringList{"/fixed.html?a=1"});
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(Address()->count(), 3);
}

}  // namespace
