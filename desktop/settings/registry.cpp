/*
 * Keeps one registry key in an export file on disk. OpenKey loads the whole file into lines_, the
 * reads and writes work on that list, and CloseKey stores it again if something was written. Lines
 * of other keys, comments and unreadable lines stay in the list as text, so they survive a
 * rewrite. Values are parsed from their line only when read. Reading or writing needs an open key,
 * and writes reach the disk only through CloseKey.
 */
#include "settings/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "base/atomic_file_writer.h"
#include "base/capture_error.h"
#include "settings/reg_text.h"

namespace {

[[noreturn]] void Raise(const char* text, const QString& name)
{
    throw CaptureError(QString::fromLatin1(text).arg(name));
}

bool SameName(const QString& a, const QString& b)
{
    // Registry names do not tell letter case apart.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The file's text as UTF-8: a byte order mark is dropped; a UTF-16 file (as
// regedit itself exports) is converted.
QByteArray AsUtf8(const QByteArray& bytes)
{
    // The mark has to go, or the first line would not match the header when Write looks for it.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    if (bytes.startsWith("\xFF\xFE")) {
        auto decode = QStringDecoder(QStringDecoder::Utf16LE);
        // The rest of the code sees only UTF-8, so a UTF-16 file is stored as UTF-8 after its
        // first write.
        return QString(decode(bytes.mid(2))).toUtf8();
    }
    return bytes;
}

}  // namespace

TRegistry::TRegistry(QString filePath, QString keyPath) : filePath_(std::move(filePath)), keyPath_(std::move(keyPath))
{
}

// Writes that CloseKey has not stored are dropped here.
TRegistry::~TRegistry() = default;

// A missing file counts as an empty one and succeeds. False means the file is there but cannot be
// read in full, and OpenKey then refuses even with canCreate, so its content is not overwritten.
bool TRegistry::Load()
{
    lines_.clear();
    hasKey_ = false;
    QFile file(filePath_);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return false;
    // Asks for one byte above the limit, so a file that grew after the size check is noticed, not
    // cut short.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes || file.error() != QFileDevice::NoError)
        return false;

    // Values before the first key line belong to no key.
    bool inKey = false;
    const QList<QByteArray> physical = AsUtf8(bytes).split('\n');
    for (qsizetype i = 0; i < physical.size(); ++i) {
        Line line;
        line.text = physical[i];
        if (line.text.endsWith('\r'))
            line.text.chop(1);
        // The test sees the text joined so far, because only its first line shows that this is hex
        // data. The line breaks stay inside, so the value is written back over the same number of
        // lines.
        while (RegText::ContinuesOnNextLine(line.text) && i + 1 < physical.size()) {
            QByteArray next = physical[++i];
            if (next.endsWith('\r'))
                next.chop(1);
            line.text += '\n' + next;
        }
        if (const std::optional<QString> key = RegText::KeyOfLine(line.text)) {
            // Each key line ends the section before it. The same key may have several sections,
            // and all of them count as ours.
            inKey = SameName(*key, keyPath_);
            line.keyLine = inKey;
            hasKey_ = hasKey_ || inKey;
        } else if (const std::optional<QString> name = RegText::NameOfLine(line.text)) {
            // A value of another key gets its name too, but Find and Write pass over it because
            // ours is false.
            line.ours = inKey;
            line.name = *name;
        }
        lines_.push_back(std::move(line));
    }
    // The split leaves one empty line after the last line break.
    if (!lines_.empty() && lines_.back().text.isEmpty() && !lines_.back().ours)
        lines_.pop_back();
    return true;
}

bool TRegistry::OpenKey(bool canCreate)
{
    // Opening again forgets writes that were not closed; the list is read afresh from the file.
    open_ = false;
    firstWritten_.clear();
    if (!canCreate && !QFileInfo::exists(filePath_))
        return false;
    if (!Load() || (!canCreate && !hasKey_))
        return false;
    open_ = true;
    return true;
}

void TRegistry::CloseKey()
{
    if (!open_)
        return;
    // A key that was only read leaves the file untouched.
    if (!firstWritten_.isEmpty()) {
        try {
            // A failure here is caught below and raised again with the same text. The key then
            // stays open with its lines, so closing can be tried again.
            if (!QDir().mkpath(QFileInfo(filePath_).absolutePath()))
                Raise("Failed to set data for '%1'", firstWritten_);
            WriteFileAtomically(filePath_, Serialized());
        } catch (const CaptureError&) {
            Raise("Failed to set data for '%1'", firstWritten_);
        }
    }
    open_ = false;
    firstWritten_.clear();
    lines_.clear();
}

// The last line of the name counts, as a later line of an import replaces
// an earlier one.
const TRegistry::Line* TRegistry::Find(const QString& name) const
{
    for (auto line = lines_.rbegin(); line != lines_.rend(); ++line) {
        // The match is by name alone: a last line with malformed data still hides a good earlier
        // one.
        if (line->ours && SameName(line->name, name))
            return &*line;
    }
    return nullptr;
}

qint32 TRegistry::ReadInteger(const QString& name) const
{
    // A closed key, a missing name and malformed data end in the same error.
    const Line* line = open_ ? Find(name) : nullptr;
    const std::optional<RegText::Value> value = line ? RegText::ValueOfLine(line->text) : std::nullopt;
    if (!value)
        Raise("Failed to get data for '%1'", name);
    if (value->type != int(RegText::ValueType::Dword))
        Raise("Invalid data type for '%1'", name);
    // Reached by a "hex(4):" value that is not four bytes long.
    if (!value->fourBytes)
        Raise("Failed to get data for '%1'", name);
    return value->number;
}

QString TRegistry::ReadString(const QString& name) const
{
    const Line* line = open_ ? Find(name) : nullptr;
    const std::optional<RegText::Value> value = line ? RegText::ValueOfLine(line->text) : std::nullopt;
    // Unlike ReadInteger, a missing or malformed value gives an empty text; only a wrong type
    // raises.
    if (!value)
        return {};
    if (value->type != int(RegText::ValueType::String) && value->type != int(RegText::ValueType::ExpandString))
        Raise("Invalid data type for '%1'", name);
    return value->text;
}

void TRegistry::WriteInteger(const QString& name, qint32 value)
{
    Write(name, RegText::NumberLine(name, value));
}

void TRegistry::WriteString(const QString& name, const QString& text)
{
    Write(name, RegText::StringLine(name, text));
}

// The value's last line is replaced and its earlier ones dropped; a new
// value goes after the last line of the key.
void TRegistry::Write(const QString& name, const QByteArray& text)
{
    if (!open_)
        Raise("Failed to set data for '%1'", name);
    // Errors of storing appear only in CloseKey, which names the first value written.
    if (firstWritten_.isEmpty())
        firstWritten_ = name;
    Line line;
    line.text = text;
    line.ours = true;
    line.name = name;

    qsizetype found = -1;
    // Going backwards, erasing shifts only lines already visited. With "a", "b", "a" the last line
    // is replaced and the first erased, leaving "b", "a".
    for (qsizetype i = qsizetype(lines_.size()) - 1; i >= 0; --i) {
        if (lines_[size_t(i)].ours && SameName(lines_[size_t(i)].name, name)) {
            if (found < 0) {
                lines_[size_t(i)] = line;
                found = i;
            } else {
                lines_.erase(lines_.begin() + i);
            }
        }
    }
    if (found >= 0)
        return;

    if (!hasKey_) {
        // An empty file, or one that starts with something else, gets the header in front.
        if (lines_.empty() || (lines_.front().text != RegText::kHeader && lines_.front().text != RegText::kOldHeader))
            lines_.insert(lines_.begin(), Line{RegText::kHeader, false, {}, false});
        // Blank lines at the end make way for exactly one before the new key line.
        while (!lines_.empty() && lines_.back().text.trimmed().isEmpty())
            lines_.pop_back();
        lines_.push_back(Line{});
        lines_.push_back(Line{RegText::KeyLine(keyPath_), false, {}, true});
        hasKey_ = true;
    }
    // After the last line of the last section of our key that is not blank.
    size_t at = 0;
    // With the header at 0, a blank at 1, our key line at 2, a value at 3, a blank at 4 and
    // another key at 5, at ends as 4: right after the value and before the blank.
    bool inKey = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].keyLine) {
            inKey = true;
            at = i + 1;
        } else if (RegText::KeyOfLine(lines_[i].text)) {
            inKey = false;
        } else if (inKey && !lines_[i].text.trimmed().isEmpty()) {
            at = i + 1;
        }
    }
    // A line whose hex data runs on would take ours as its continuation:
    // a blank line ends it.
    if (at > 0 && RegText::ContinuesOnNextLine(lines_[at - 1].text))
        lines_.insert(lines_.begin() + qsizetype(at++), Line{});
    // By now our key line is in the list, so at is at least 1 and the value cannot land above it.
    lines_.insert(lines_.begin() + qsizetype(at), std::move(line));
}

// Every line ends with a bare line feed, the last one too; Load drops the empty piece this leaves
// after its split.
QByteArray TRegistry::Serialized() const
{
    QByteArray bytes;
    for (const Line& line : lines_)
        bytes += line.text + '\n';
    return bytes;
}
