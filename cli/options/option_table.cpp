/*
 * Holds the command line options as a table, with the store functions that put a value into an
 * OptionReading and the checks that run after a row. ReadOptions walks the rows from top to
 * bottom: store converts the text and returns false when it cannot, then the check named under
 * then looks at what has been gathered so far. A check may therefore rely on a field only if the
 * row that fills it stands earlier; otherwise it has to look at the raw arguments. Moving a row
 * can change both the message shown and what a check sees.
 */
#include "options/option_table.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "browser/engine/engine_settings.h"
#include "browser/page/navigation_address.h"
#include "browser/prepare/device_table.h"
#include "browser/prepare/page_cookies.h"
#include "browser/prepare/page_settings.h"
#include "browser/prepare/page_steering.h"
#include "options/command_line_reader.h"
#include "options/failed_list.h"
#include "options/option_values.h"
#include "options/stamp_format.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A command line that a check after reading a row refuses, with the message.
Result<void> Refused(QString message)
{
    return Result<void>::Failed(std::move(message));
}

// The part of the reading a field belongs to, found from the field's class,
// so that a row names its field and nothing else.
template <typename Part>
Part& PartOf(OptionReading& reading)
{
    // PageRequest fields are reached through the job as well, since the job binds to a PageRequest
    // reference. The assertion depends on Part, which keeps it quiet until a row names a field of
    // some other class; the build then stops there, and a new part of the reading needs a branch
    // of its own.
    if constexpr (std::is_same_v<Part, TCaptureJob> || std::is_same_v<Part, PageRequest>)
        return reading.job;
    else if constexpr (std::is_same_v<Part, ListOptions>)
        return reading.list;
    else
        static_assert(sizeof(Part) == 0, "no part of the reading holds this field");
}

// Declared without a body because it is used inside decltype alone, where nothing is called. It
// lets the compiler deduce the class from a pointer to member. For an inherited field, such a
// pointer has the type of the base class's member even when it is written with the derived class's
// name, so Part comes out as the base class.
template <typename Part, typename Type>
Part PartOfField(Type Part::*);

// Gives the field itself by reference, so that a store function can assign or append to it. With
// &ListOptions::pagesAtOnce, PartOfField yields ListOptions, PartOf returns reading.list, and the
// result is reading.list.pagesAtOnce. A new option can thus fill its field through one of the
// templates below, without a function of its own.
template <auto Field>
auto& FieldOf(OptionReading& reading)
{
    return PartOf<decltype(PartOfField(Field))>(reading).*Field;
}

// ReadRow calls this when the bare option stands among the arguments, with an empty value that
// carries no meaning. It ignores the result, so a flag cannot be refused here; conditions on a
// flag belong in the row's then, as with CheckTransparentOutput.
template <auto Field>
bool Flag(OptionReading& reading, const QString&)
{
    FieldOf<Field>(reading) = true;
    return true;
}

// Takes the value as it stands. For an option with a value, ReadRow does not call store with an
// empty one, so "/i=" leaves the field as it was, just like leaving the option out. Rules about
// the content are left to a check after the row, such as CheckUserAgent or CheckLanguage.
template <auto Field>
bool Text(OptionReading& reading, const QString& value)
{
    FieldOf<Field>(reading) = value;
    return true;
}

// An unreadable number leaves the field untouched and returns false. What follows depends on the
// row: "/w=abc" ends the reading with the row's whenUnreadable, while a row without that text,
// such as "/iw", goes on as if the option had been left out. Negative numbers are stored too;
// NotNegative is the variant that refuses them, and CheckTimeLimit does so for "/ti".
template <auto Field>
bool Whole(OptionReading& reading, const QString& value)
{
    const std::optional<std::int32_t> number = ParseWholeNumber(value);
    if (number)
        FieldOf<Field>(reading) = *number;
    return number.has_value();
}

// Reads by the region in reading.locale alone, so "12,5" is 12.5 under a German region. Scale
// below differs: it tries the point first and the region second.
template <auto Field>
bool Decimal(OptionReading& reading, const QString& value)
{
    const std::optional<double> number = ParseDecimalNumber(value, reading.locale);
    if (number)
        FieldOf<Field>(reading) = *number;
    return number.has_value();
}

// A colour word cannot fail: BackColourFromWord turns a word it does not know into white, so the
// result is true without a test and the row needs no whenUnreadable.
template <auto Field>
bool BackColour(OptionReading& reading, const QString& value)
{
    FieldOf<Field>(reading) = BackColourFromWord(value);
    return true;
}

// The same for the letters, with black for an unknown word. The fallbacks have to differ: with a
// shared one, two misspelt colours would give letters in the colour of their background.
template <auto Field>
bool FontColour(OptionReading& reading, const QString& value)
{
    FieldOf<Field>(reading) = FontColourFromWord(value);
    return true;
}

// Takes the size without its sign, so "-20" and "20" both give 20. Zero and unreadable text keep
// the default, and true is returned even then, so a bad "/fs" does not stop the reading.
template <auto Field>
bool FontSize(OptionReading& reading, const QString& value)
{
    const std::optional<std::int32_t> number = ParseWholeNumber(value);
    // A font of size 0 cannot be drawn: it keeps the default. The absolute
    // value of the lowest 32-bit number does not fit, so it stops at the highest.
    if (number && *number != 0)
        FieldOf<Field>(reading) = *number == std::numeric_limits<std::int32_t>::min()
                                      ? std::numeric_limits<std::int32_t>::max()
                                      : std::abs(*number);
    return true;
}

// A number out of range is refused, not clamped, unlike the default that ReadCommandLine sets
// before the rows are read: "/j=0" ends with the row's message, whereas a machine with more cores
// than kMostPagesAtOnce gets that limit without a word. When "/j" is absent this is not called and
// the default stays.
template <auto Field>
bool PagesAtOnce(OptionReading& reading, const QString& value)
{
    const std::optional<std::int32_t> number = ParseWholeNumber(value);
    if (!number || *number < 1 || *number > kMostPagesAtOnce)
        return false;
    FieldOf<Field>(reading) = *number;
    return true;
}

// Like Whole, but a number below 0 counts as unreadable, so the row's whenUnreadable covers both
// cases. 0 itself passes.
template <auto Field>
bool NotNegative(OptionReading& reading, const QString& value)
{
    const std::optional<std::int32_t> number = ParseWholeNumber(value);
    if (!number || *number < 0)
        return false;
    FieldOf<Field>(reading) = *number;
    return true;
}

// A scale is written with a point, or with the decimal separator of the
// user's region.
template <auto Field>
bool Scale(OptionReading& reading, const QString& value)
{
    bool point = false;
    // Tried in the C locale first, so that "1.5" means the same under every region and a command
    // line can be carried from one machine to another.
    double number = QLocale::c().toDouble(value, &point);
    if (!point) {
        // Reached when the C locale cannot read the text, as with "1,5", which a German region
        // reads as 1.5. If this fails too, the field keeps its value.
        const std::optional<double> local = ParseDecimalNumber(value, reading.locale);
        if (!local)
            return false;
        number = *local;
    }
    // Written as a negated range test because comparisons with NaN are false: a test for "too
    // small or too large" would let NaN through, while this one refuses it. Both limits themselves
    // are accepted.
    if (!(number >= kLeastScale && number <= kGreatestScale))
        return false;
    FieldOf<Field>(reading) = number;
    return true;
}

// Steering values are split here, once, into the request's typed fields.
template <auto Field>
bool Header(OptionReading& reading, const QString& value)
{
    // The row is a RepeatableValue, so this runs once for each "/header" and has to append;
    // assigning would keep the last one alone. For a line of a list, the line's headers are stored
    // before those of the command line, in the order of the arguments. Whether a name is allowed
    // is asked afterwards by CheckHeaders.
    QString name;
    QString content;
    if (!SplitHeader(value, name, content))
        return false;
    FieldOf<Field>(reading).append({name, content});
    return true;
}

// One value can hold several cookies: "a=1; b=2" appends two pairs, and a further "/cookie=c=3" a
// third. The whole value is split before the first append, so one that cannot be read adds
// nothing.
template <auto Field>
bool CookieList(OptionReading& reading, const QString& value)
{
    const std::optional<std::vector<PageCookie>> cookies = CookiesFromHeaderText(value);
    if (!cookies)
        return false;
    for (const PageCookie& cookie : *cookies)
        FieldOf<Field>(reading).append({cookie.name, cookie.value});
    return true;
}

// User and password are stored as one pair once the split has succeeded, so a refused value leaves
// neither behind. The row's whenUnreadable is a fixed text, which keeps the password out of the
// message.
template <auto Field>
bool Credentials(OptionReading& reading, const QString& value)
{
    QString user;
    QString password;
    if (!SplitCredentials(value, user, password))
        return false;
    FieldOf<Field>(reading) = QPair<QString, QString>{user, password};
    return true;
}

// "type:" and a list of resource types, or an address pattern of printable
// characters without blanks.
template <auto Urls, auto Types>
bool Block(OptionReading& reading, const QString& value)
{
    // Left is the word the command line takes, right the name of the resource type in the
    // browser's DevTools protocol. Words are compared exactly, so "Image" is refused. A new type
    // needs a pair here, and the row's whenUnreadable and manual list the words as well.
    static const QList<QPair<QString, QString>> kTypes{{u"image"_s, u"Image"_s},
                                                       {u"font"_s, u"Font"_s},
                                                       {u"media"_s, u"Media"_s},
                                                       {u"script"_s, u"Script"_s}};
    if (value.startsWith("type:"_L1)) {
        QStringList types;
        // mid(5) cuts off "type:". From "type:image, font" the split gives "image" and " font",
        // and trimming lets the second match too. A bare "type:" gives one empty word, which
        // matches nothing, so the value is refused, as it is with a doubled comma.
        for (const QString& word : value.mid(5).split(u',')) {
            const auto type = std::find_if(kTypes.begin(), kTypes.end(),
                                           [&](const auto& known) { return known.first == word.trimmed(); });
            if (type == kTypes.end())
                return false;
            types << type->second;
        }
        // Added once every word has been recognised, so a value with one bad word adds no type at
        // all. "/block" can be given several times, and the contains test keeps a type from being
        // listed twice.
        for (const QString& type : types)
            if (!FieldOf<Types>(reading).contains(type))
                FieldOf<Types>(reading) << type;
        return true;
    }
    // Everything up to the blank covers the low control characters, and 0x7f is the one ASCII
    // control character above them. Characters beyond ASCII pass.
    if (value.isEmpty() || std::any_of(value.begin(), value.end(), [](QChar c) { return c <= u' ' || c == u'\x7f'; }))
        return false;
    FieldOf<Urls>(reading) << value;
    return true;
}

Result<void> CheckUserAgent(OptionReading& reading)
{
    // This runs whether or not "/ua" was given, so UserAgentProblem has to return an empty text
    // for a user agent that was not set; otherwise each command line without the option would be
    // refused. As a check after the row it can put the reason into the message, which a fixed
    // whenUnreadable cannot.
    const QString problem = UserAgentProblem(reading.job.UserAgent);
    if (!problem.isEmpty())
        return Refused(QStringLiteral("User agent \"/ua\": %1!").arg(problem));
    return {};
}

// How the page is seen: device, media type, time zone, language.
bool DeviceName(OptionReading& reading, const QString& value)
{
    const DeviceProfile* device = FindDevice(value);
    // The table's own spelling is stored, not the user's, so that later lookups by Device, such as
    // the one in DeviceScaleUnlessGiven, start from the name in the table. A name FindDevice does
    // not know gives null and leaves the job unchanged.
    if (device)
        reading.job.Device = QLatin1String(device->name);
    return device != nullptr;
}

// The device's scale, unless "/scale" gives one.
Result<void> DeviceScaleUnlessGiven(OptionReading& reading)
{
    // The row of "/scale" stands before that of "/device", so its value is already in DeviceScale
    // and must not be overwritten. The arguments are asked, not the field, since the field cannot
    // tell a given scale from a default. With "/device" and "/scale=2" the result is 2; with
    // "/device" alone it is the device's own scale; when no device is found nothing changes.
    const DeviceProfile* device = FindDevice(reading.job.Device);
    if (device && OptionValue(reading.arguments, u"/scale").isEmpty())
        reading.job.DeviceScale = device->scale;
    return {};
}

bool MediaType(OptionReading& reading, const QString& value)
{
    if (value != u"print" && value != u"screen")
        return false;
    reading.job.MediaType = value;
    return true;
}

// An IANA name the engine's zone data knows too: "Area/Place" or a name
// such as UTC, never a path or an offset.
bool TimeZoneName(OptionReading& reading, const QString& value)
{
    // Up to two parts may follow the first, which admits names such as
    // America/Argentina/Buenos_Aires. The first character has to be a letter, so "/etc" and
    // "+02:00" fail, and no dot is allowed, so "../x" fails as well. It is static so that the
    // lines of a list share one pattern.
    static const QRegularExpression pattern(QStringLiteral(R"(^[A-Za-z][A-Za-z0-9_+-]*(/[A-Za-z0-9_+-]+){0,2}$)"));
    // The order matters: once the length and the pattern have passed, the text is ASCII of at most
    // 64 characters, so toLatin1 loses nothing and the zone lookup sees well-formed names alone.
    if (value.size() > 64 || !pattern.match(value).hasMatch() || !QTimeZone::isTimeZoneIdAvailable(value.toLatin1()))
        return false;
    reading.job.TimeZone = value;
    return true;
}

// Checked as the engine's own proxy is; the value is never shown, since it
// may carry a user and password.
bool PageProxy(OptionReading& reading, const QString& value)
{
    if (!IsPageProxy(value))
        return false;
    reading.job.Proxy = value;
    return true;
}

Result<void> CheckLanguage(OptionReading& reading)
{
    // Judges the whole stored text, such as "de-CH, en", and is reached without "/lang" too, so an
    // unset language has to count as free of problems. It follows the row, rather than being a
    // store function, so that the message can carry the reason.
    const QString problem = LanguagesProblem(reading.job.Languages);
    if (!problem.isEmpty())
        return Refused(QStringLiteral("Language \"/lang\": %1!").arg(problem));
    return {};
}

Result<void> CheckHeaders(OptionReading& reading)
{
    // Looks at the headers together after the last one was stored, including those the command
    // line adds to a line of a list. The message is made from the name alone, since the value may
    // be a credential.
    for (const auto& [name, value] : reading.job.ExtraHeaders)
        if (IsEngineHeader(name))
            return Refused(EngineHeaderText(name));
    return {};
}

bool Shard(OptionReading& reading, const QString& value)
{
    // "2/3" is stored as share 2 of 3. "0/3", "4/3" and "2" give nothing; the empty result is
    // stored as well and turns into false, which ends the reading with the row's message.
    reading.list.shard = ParseListShard(value);
    return reading.list.shard.has_value();
}

// "/shard=" written without a value would take the whole list: each of N
// workers so given would capture every page.
Result<void> CheckShardGiven(OptionReading& reading)
{
    // Nothing to refuse when a share was read, or when "/l" is absent: ReadRow then skips the row,
    // and "/shard" has no effect.
    if (reading.list.shard || OptionValue(reading.arguments, QStringLiteral("/l")).isEmpty())
        return {};
    // The whole argument is compared, so this finds the option with nothing after the equals sign.
    // ReadRow passes such an empty value over as absent, while a wrong one such as "4/3" has been
    // refused before this check runs.
    for (const QString& argument : reading.arguments)
        if (argument.compare(QLatin1String("/shard="), Qt::CaseInsensitive) == 0)
            return Refused(QStringLiteral("Share \"/shard\" must be K/N, two whole numbers with K from 1 to N!"));
    return {};
}

// The failed list's lines carry the page defaults of the command line,
// which must be able to stand in a line.
Result<void> FoldDefaults(OptionReading& reading)
{
    // With "/failed" the defaults are tested while the command line is read, so one that cannot be
    // written is reported before a page is captured, not when the first line fails. Without it a
    // double quote in an argument does no harm, and nothing is tested.
    if (reading.list.failedFile.isEmpty())
        return {};
    QString failing;
    // Joins the arguments that are not the run's own: from "/l=a.txt /failed=b.txt /tc /w=200"
    // comes " /tc /w=200", with a blank in front so that it can be put straight after a line.
    // failing receives the first argument that cannot be written.
    const std::optional<QString> defaults = FoldedDefaults(reading.arguments, failing);
    // Tests the optional, not the text: an empty string is a valid result and means that the
    // command line has no page defaults.
    if (!defaults)
        return Refused(u"The option \"%1\" cannot stand in a line of the failed list \"/failed\": it holds a double "
                       u"quote or a line break!"_s.arg(failing));
    reading.list.foldedDefaults = *defaults;
    return {};
}

bool ThumbFile(OptionReading& reading, const QString& value)
{
    reading.job.ThumbFile = value;
    // Naming the file is what asks for a thumbnail. CheckThumbSizeGiven and CheckTransparentOutput
    // look at this field, so both would pass over "/t" if it were not set here.
    reading.job.CreateThumb = true;
    return true;
}

bool Stamp(OptionReading& reading, const QString& value)
{
    const StampChoice stamp = StampFromWords(value, reading.locale);
    reading.job.StampFormat = stamp.format;
    reading.job.StampPosition = stamp.position;
    return true;
}

bool RemoteEngine(OptionReading& reading, const QString& value)
{
    // A text that Parse does not accept clears remoteEngine and makes the row fail. The option is
    // read for each line of a list too, with the command line's value among the defaults, which
    // lets CheckRemoteAddress see the engine next to the line's own address.
    reading.remoteEngine = DevToolsEndpoint::Parse(value);
    return reading.remoteEngine.has_value();
}

Result<void> DeriveImageFile(OptionReading& reading)
{
    // The row of "/u" comes first and refuses an absent address, so Address is filled by now. The
    // folder is merely noted in folderToCreate: reading also serves to test a command line and
    // leaves nothing on disk. A file given with "/i" leaves it empty, and CreateImageFolder then
    // has nothing to do.
    if (reading.job.ImageFile.isEmpty()) {
        reading.job.ImageFile = DerivedImageFile(reading.job.Address, reading.imageFolder);
        reading.folderToCreate = reading.imageFolder;
    }
    return {};
}

Result<void> CheckBothImageSizes(OptionReading& reading)
{
    const int width = reading.job.ImageWidth;
    const int height = reading.job.ImageHeight;
    // Each half catches one size without the other: a width of 800 with a height of 0 is refused.
    // Both at 0 pass, and CompleteJob then chooses the full page.
    if ((width > 0 && height == 0) || (height > 0 && width == 0))
        return Refused(u"Please specify both options \"/iw\" for Image width and \"/ih\" for Image height!"_s);
    return {};
}

Result<void> CheckThumbSizeGiven(OptionReading& reading)
{
    // Asks the arguments, not the fields, because this check follows the row of "/t" and the rows
    // of "/w", "/h" and "/p" have not been read yet. An empty "/w=" counts as not given. A value
    // that is there but unreadable, as in "/w=abc", passes here and is refused by its own row
    // later.
    auto given = [&reading](QStringView name) { return !OptionValue(reading.arguments, name).isEmpty(); };
    if (reading.job.CreateThumb && !given(u"/w") && !given(u"/h") && !given(u"/p"))
        return Refused(u"Please specify Thumb Width (/w=...) or Height (/h=...) or Percentage (/p=...)"_s);
    return {};
}

// A time limit is armed in milliseconds on a 32-bit timer. A negative one or
// one beyond that range would wait for weeks or not at all; such a command
// line is refused instead.
Result<void> CheckTimeLimit(OptionReading& reading)
{
    // The limit follows from the 32-bit range: 4294967 seconds are 4294967000 milliseconds, just
    // below the largest value 4294967295, while one second more gives 4294968000 and does not fit.
    // The message spells the number out, so it has to change together with
    // kLongestTimeLimitSeconds.
    const int seconds = reading.job.TimeoutSeconds;
    if (seconds < 0 || seconds > kLongestTimeLimitSeconds)
        return Refused(u"Time limit \"/ti\" must be a whole number of seconds from 0 to 4294967!"_s);
    return {};
}

// A browser on another machine cannot open a file of this one.
Result<void> CheckRemoteAddress(OptionReading& reading)
{
    // Tests the address that is navigated to, not the one typed, because a local page may be given
    // as a bare file name. For a list, ReadCommandLine tries the defaults with about:blank, which
    // is no local file, so "/cdp" passes at that point and each line's own address is judged when
    // the line is read.
    if (reading.remoteEngine && QUrl(NavigationAddress(reading.job.Address)).isLocalFile())
        return Refused(
            u"A local file cannot be captured by a remote engine (\"/cdp\"): the file is not on that machine!"_s);
    return {};
}

// Shared by the rows of "/cf" and "/ct", so both crop heights are refused in the same words.
const char kCropMessage[] = "Crop size is not an integer value!";

// The quality of the lossy formats and the picture's rectangle.
bool Quality(OptionReading& reading, const QString& value)
{
    const std::optional<std::int32_t> number = ParseWholeNumber(value);
    // Both ends are accepted; 0 and 101 are refused, not moved to the nearest limit. The field is
    // written after the test, so a refused number does not reach the job.
    if (!number || *number < 1 || *number > 100)
        return false;
    reading.job.ImageQuality = *number;
    return true;
}

bool Clip(OptionReading& reading, const QString& value)
{
    const std::optional<QRect> clip = ParseClip(value);
    // Stored even when ParseClip gave nothing: Clip then has no value, and false ends the reading
    // with the row's message. A value in Clip is what tells CheckClipAlone that the option was
    // given.
    reading.job.Clip = clip;
    return clip.has_value();
}

// Only a true-colour PNG or WebP file holds the alpha: every other output of
// the picture (another format, the thumbnail, the clipboard, the printout)
// would show black where the page is transparent.
Result<void> CheckTransparentOutput(OptionReading& reading)
{
    // The rows of "/tc", "/i", "/t", "/c" and "/r" stand before that of "/transparent", so their
    // fields are final here. Moving this row above one of them would test a field that has not
    // been filled yet.
    const TCaptureJob& job = reading.job;
    if (!job.TransparentBackground)
        return {};
    if (!job.TrueColor)
        return Refused(u"Transparent \"/transparent\" needs true colour \"/tc\"!"_s);
    // The last extension counts, without regard to case: "a.b.PNG" gives "png". When "/i" is
    // absent, DeriveImageFile has already put in a name ending in ".jpg", so "/transparent" fails
    // here and needs an image file named by the user.
    const QString suffix = QFileInfo(job.ImageFile).suffix().toLower();
    if (suffix != u"png" && suffix != u"webp")
        return Refused(u"Transparent \"/transparent\" needs a PNG or WebP image file \"/i\"!"_s);
    if (job.CreateThumb || job.CopyClipboard || job.PrintImage)
        return Refused(
            u"Transparent \"/transparent\" cannot go with a thumbnail \"/t\", the clipboard \"/c\" or printing \"/r\"!"_s);
    return {};
}

Result<void> CheckClipAlone(OptionReading& reading)
{
    // Both choose the part of the page to capture, so one would otherwise have to be ignored
    // without a word. The row of "/clip" comes after that of "/el", so both fields have been read.
    if (reading.job.Clip && !reading.job.Element.isEmpty())
        return Refused(u"Clip \"/clip\" and element \"/el\" cannot be given together!"_s);
    return {};
}

// The order of the rows is the order of reading, which decides which message
// shows when several options are wrong.
const OptionRow kRows[] = {
    // The list as a whole; only when the command line asks for one.
    {.name = "/l"_L1,
     .syntax = "LIST"_L1,
     .store = Text<&ListOptions::list>,
     .help = "capture every page of a list file (- reads standard input)"_L1,
     .group = OptionGroup::ManyPages,
     .scope = OptionScope::Run,
     .completion = ValueCompletion::FileName,
     .manual = "Capture every page of _LIST_ in one run (see *LIST MODE*); _-_ reads the\n"
               "list from standard input."},
    {.name = "/j"_L1,
     .syntax = "N"_L1,
     .store = PagesAtOnce<&ListOptions::pagesAtOnce>,
     .help = "with /l: pages captured at once, 1 to 64 (default: the cores)"_L1,
     .group = OptionGroup::ManyPages,
     .scope = OptionScope::Run,
     .whenUnreadable = "Pages at once \"/j\" must be a whole number from 1 to 64!",
     .onlyWith = "/l"_L1,
     .manual = "With */l*: the number of pages captured at once, 1 to 64 (the number of\n"
               "cores when absent)."},
    {.name = "/shard"_L1,
     .syntax = "K/N"_L1,
     .store = Shard,
     .help = "with /l: take only share K of N (lines K, K+N, K+2N, ...)"_L1,
     .group = OptionGroup::ManyPages,
     .scope = OptionScope::Run,
     .whenUnreadable = "Share \"/shard\" must be K/N, two whole numbers with K from 1 to N!",
     .onlyWith = "/l"_L1,
     .then = CheckShardGiven,
     .manual = "With */l*: take only the non-empty lines whose number (counted from 1,\n"
               "blank lines counted) leaves remainder _K_-1 when divided by _N_, with\n"
               "1 <= _K_ <= _N_. _N_ workers given the same list and _K_ = 1 to _N_\n"
               "capture every page exactly once."},
    {.name = "/report"_L1,
     .syntax = "FILE"_L1,
     .store = Text<&ListOptions::reportFile>,
     .help = "with /l: write an HTML contact sheet of the run"_L1,
     .group = OptionGroup::ManyPages,
     .scope = OptionScope::Run,
     .completion = ValueCompletion::FileName,
     .onlyWith = "/l"_L1,
     .manual = "With */l*: write a contact sheet of the run to _FILE_ (an HTML page that\n"
               "needs nothing beyond itself), one card per page with a preview (JPEG, at\n"
               "most 400 pixels wide, in the folder _FILE_ with \"\\_files\" in place of its\n"
               "extension), the outcome, time and size, and a link to the picture. It is\n"
               "rewritten as pages end and is complete when the run ends, also after a\n"
               "signal."},
    {.name = "/failed"_L1,
     .syntax = "FILE"_L1,
     .store = Text<&ListOptions::failedFile>,
     .help = "with /l: write the failed lines to FILE, to run them again"_L1,
     .group = OptionGroup::ManyPages,
     .scope = OptionScope::Run,
     .completion = ValueCompletion::FileName,
     .onlyWith = "/l"_L1,
     .then = FoldDefaults,
     .manual = "With */l*: write every line that failed, as it stood in the list, with the\n"
               "command line's page defaults appended, so that *Pixcli /l=*_FILE_ runs\n"
               "exactly those pages again, the lines a signal stopped or kept from\n"
               "starting included. Kept up to date as pages fail; absent when nothing\n"
               "failed (an old plain _FILE_ is removed at the end). It holds the lines'\n"
               "headers, cookies and credentials: a new one is made with mode 0600."},

    {.name = "/u"_L1,
     .syntax = "ADDRESS"_L1,
     .store = Text<&TCaptureJob::Address>,
     .help = "the page: a web address or a local HTML file (required)"_L1,
     .whenAbsent = "Please use command line option \"/u=\" with a valid Web URL!",
     .manual = "The page: a web address, or the name of a local HTML file. An address\n"
               "without a scheme that names no existing file gets \"http://\" in front.\n"
               "Required."},
    {.name = "/i"_L1,
     .syntax = "FILE"_L1,
     .store = Text<&TCaptureJob::ImageFile>,
     .help = "the image file: .jpg .png .gif .bmp .wmf .emf or .webp"_L1,
     .group = OptionGroup::Picture,
     .completion = ValueCompletion::FileName,
     .then = DeriveImageFile,
     .manual = "The image file. Its extension chooses the format: *.jpg* (JPEG), *.png*\n"
               "(PNG), *.gif* (GIF), *.bmp* (Windows bitmap), *.wmf* (Windows metafile),\n"
               "*.emf* (enhanced metafile), *.webp* (lossy WebP at */q*, at most 16383\n"
               "pixels in either direction); only the first three letters after the dot\n"
               "count, without regard to case. Without */i* the picture is saved as JPEG\n"
               "in the folder \"My Web Images\" (see *FILES*), named after the address with\n"
               "the characters \"/:.?&;,@!%\\*\" replaced by \"\\_\"."},
    {.name = "/iw"_L1,
     .syntax = "WIDTH"_L1,
     .store = Whole<&TCaptureJob::ImageWidth>,
     .help = "capture a window this wide, not the whole page (needs /ih)"_L1,
     .manual = "Capture the page in a window of this width instead of the whole page.\n"
               "Needs */ih*."},
    {.name = "/ih"_L1,
     .syntax = "HEIGHT"_L1,
     .store = Whole<&TCaptureJob::ImageHeight>,
     .help = "capture a window this high, not the whole page (needs /iw)"_L1,
     .manual = "Capture the page in a window of this height instead of the whole page.\n"
               "Needs */iw*."},
    {.name = "/info"_L1,
     .syntax = "FILE"_L1,
     .store = Text<&TCaptureJob::InfoFile>,
     .help = "also write the page's title, final address and status as JSON"_L1,
     .completion = ValueCompletion::FileName,
     .manual = "Also write what happened to the page to this file, as one JSON object:\n"
               "address, image, outcome (captured or failed), error, title,\n"
               "final_address (after redirects) and status (the top document's HTTP\n"
               "status); an empty text or no status is null. Written as the run ends,\n"
               "also when it failed."},
    {.name = "/bc"_L1,
     .syntax = "COLOUR"_L1,
     .store = BackColour<&TCaptureJob::MessageBackColor>,
     .help = "background: black, red, green, blue, yellow or white (default)"_L1,
     .group = OptionGroup::MessageImage,
     .manual = "The background colour of the message image: black, red, green, blue,\n"
               "yellow or white; white by default, and any other word keeps it."},
    {.name = "/fc"_L1,
     .syntax = "COLOUR"_L1,
     .store = FontColour<&TCaptureJob::MessageFontColor>,
     .help = "letters and date stamp: a colour as /bc, black by default"_L1,
     .group = OptionGroup::MessageImage,
     // The custom size is checked after the colours are read: the order of
     // the checks decides which message a command line with several faults shows.
     .then = CheckBothImageSizes,
     .manual = "The letter colour of the message image and of the date stamp: black, red,\n"
               "green, blue, yellow or white; black by default, and any other word keeps\n"
               "it."},
    {.name = "/t"_L1,
     .syntax = "FILE"_L1,
     .store = ThumbFile,
     .help = "also save a thumbnail to this file (with /w, /h or /p)"_L1,
     .group = OptionGroup::ThumbnailAndCrops,
     .completion = ValueCompletion::FileName,
     .then = CheckThumbSizeGiven,
     .manual = "Also save a thumbnail to this file, in the format of its extension. Needs\n"
               "one of */w*, */h* or */p*."},
    {.name = "/w"_L1,
     .syntax = "WIDTH"_L1,
     .store = Whole<&TCaptureJob::ThumbWidth>,
     .help = "the thumbnail's width in pixels"_L1,
     .group = OptionGroup::ThumbnailAndCrops,
     .whenUnreadable = "Thumbnail width is not an integer value!",
     .manual = "The thumbnail's width in pixels; it keeps the page's proportions. Read\n"
               "before */h* and */p*: only the first of these that is given counts."},
    {.name = "/h"_L1,
     .syntax = "HEIGHT"_L1,
     .store = Whole<&TCaptureJob::ThumbHeight>,
     .help = "the thumbnail's height in pixels, when /w is absent"_L1,
     .group = OptionGroup::ThumbnailAndCrops,
     .whenUnreadable = "Thumbnail height is not an integer value!",
     .onlyWithout = {"/w"_L1},
     .manual = "The thumbnail's height in pixels, read when */w* is absent."},
    {.name = "/p"_L1,
     .syntax = "PERCENT"_L1,
     .store = Decimal<&TCaptureJob::ThumbPercent>,
     .help = "the thumbnail's size in percent of the page, without /w and /h"_L1,
     .group = OptionGroup::ThumbnailAndCrops,
     .whenUnreadable = "Thumbnail size is not a float value!",
     .onlyWithout = {"/w"_L1, "/h"_L1},
     .manual = "The thumbnail's size as a percentage of the page, written with the\n"
               "decimal separator of the user's region; read when */w* and */h* are\n"
               "absent."},
    {.name = "/c"_L1,
     .kind = OptionKind::Flag,
     .store = Flag<&TCaptureJob::CopyClipboard>,
     .help = "copy the picture to the clipboard"_L1,
     .group = OptionGroup::AfterSaving,
     .manual = "Copy the picture to the clipboard. Needs a graphical display; the picture\n"
               "stays on the clipboard after *Pixcli* has ended."},
    {.name = "/o"_L1,
     .kind = OptionKind::Flag,
     .store = Flag<&TCaptureJob::OpenImage>,
     .help = "open the saved image in the desktop's viewer"_L1,
     .group = OptionGroup::AfterSaving,
     .manual = "Open the saved image with the desktop's default viewer."},
    {.name = "/r"_L1,
     .kind = OptionKind::Flag,
     .store = Flag<&TCaptureJob::PrintImage>,
     .help = "print the picture on the default printer"_L1,
     .group = OptionGroup::AfterSaving,
     .manual = "Print the picture on the system's default printer."},
    {.name = "/m"_L1,
     .kind = OptionKind::Flag,
     .store = Flag<&TCaptureJob::ShowDoneMessage>,
     .help = "show success messages"_L1,
     .group = OptionGroup::AfterSaving,
     .manual = "Show success messages: on standard output and, where a graphical display\n"
               "is reachable, in message boxes."},
    {.name = "/s"_L1,
     .kind = OptionKind::Flag,
     .store = Flag<&TCaptureJob::SuppressErrors>,
     .help = "no box for a failed write; a too small page: a message image"_L1,
     .group = OptionGroup::MessageImage,
     .manual = "Suppress message boxes for failed file writes (the run then ends without\n"
               "one) and turn a page too small to capture into a message image. The line\n"
               "on standard error is written all the same."},
    {.name = "/tc"_L1,
     .kind = OptionKind::Flag,
     .store = Flag<&TCaptureJob::TrueColor>,
     .help = "keep true colour: 8 bits a channel, not 16 bits a pixel"_L1,
     .group = OptionGroup::Picture,
     .manual = "Keep true colour: the page stays at 8 bits a channel, as the browser\n"
               "draws it, from the browser's picture to every file, the thumbnail, the\n"
               "printout and the clipboard; a Windows bitmap is then written with 24 bits\n"
               "a pixel. Without */tc* the page is held at 16 bits a pixel (5 bits of\n"
               "red, 6 of green, 5 of blue), which bands gradients and photos, and takes a\n"
               "third less memory."},
    {.name = "/transparent"_L1,
     .kind = OptionKind::Flag,
     .store = Flag<&PageRequest::TransparentBackground>,
     .help = "with /tc, PNG or WebP: no white behind the page, alpha kept"_L1,
     .group = OptionGroup::Picture,
     .then = CheckTransparentOutput,
     .manual = "No default white background: where the page has no background of its\n"
               "own, the picture is transparent (alpha 0), and half-transparent where\n"
               "the page is. Needs */tc* and a PNG or WebP image file; not with */t*, */c*\n"
               "or */r*."},
    {.name = "/fs"_L1,
     .syntax = "POINTS"_L1,
     .store = FontSize<&TCaptureJob::MessageFontSize>,
     .help = "the date stamp's letter size in points (16 by default)"_L1,
     .group = OptionGroup::Picture,
     .manual = "The size of the date stamp's letters in points; 16 by default."},
    {.name = "/cf"_L1,
     .syntax = "HEIGHT"_L1,
     .store = Whole<&TCaptureJob::CropFull>,
     .help = "crop the full picture to this many rows at most"_L1,
     .group = OptionGroup::ThumbnailAndCrops,
     .whenUnreadable = kCropMessage,
     .manual = "Crop the full picture to at most this many rows of pixels, keeping its\n"
               "top."},
    {.name = "/ct"_L1,
     .syntax = "HEIGHT"_L1,
     .store = Whole<&TCaptureJob::CropThumb>,
     .help = "crop the thumbnail to this many rows at most"_L1,
     .group = OptionGroup::ThumbnailAndCrops,
     .whenUnreadable = kCropMessage,
     .manual = "Crop the thumbnail to at most this many rows of pixels, keeping its top."},
    {.name = "/dt"_L1,
     .syntax = "\"[date] [time] [top|middle|bottom]\""_L1,
     .store = Stamp,
     .help = "stamp the date, the time or both onto the picture"_L1,
     .group = OptionGroup::Picture,
     .manual = "Stamp the current date, time or both onto the picture, in the formats of\n"
               "the user's region, at its bottom (the default), middle or top."},
    {.name = "/ti"_L1,
     .syntax = "SECONDS"_L1,
     .store = Whole<&TCaptureJob::TimeoutSeconds>,
     .help = "give up after this many seconds: message image \"Timeout!\""_L1,
     .then = CheckTimeLimit,
     .manual = "Give up after this many seconds and write the message image \"Timeout!\".\n"
               "0, the default, waits without a limit; at most 4294967."},
    {.name = "/cdp"_L1,
     .syntax = "ENDPOINT"_L1,
     .store = RemoteEngine,
     .help = "use a running browser by its DevTools address (see the manual)"_L1,
     .group = OptionGroup::ManyPages,
     .whenUnreadable = "Remote engine \"/cdp\" must be a DevTools endpoint: ws://HOST:PORT/devtools/browser/ID or "
                       "http://HOST:PORT!",
     .then = CheckRemoteAddress,
     .manual = "Use a browser that is already running, here or on another machine,\n"
               "instead of starting one: _ENDPOINT_ is its DevTools address, either\n"
               "*ws://*_HOST_*:*_PORT_*/devtools/browser/*_ID_ or *http://*_HOST_*:*_PORT_\n"
               "(the browser's WebSocket path is then read from */json/version* and used on\n"
               "that same host and port). Only these two forms are accepted, with a host and\n"
               "a port. Each page is opened in a browser context of its own, closed when the\n"
               "page is done; the browser's other tabs are left alone and the browser keeps\n"
               "running. A local file cannot be captured this way (it is not on that\n"
               "machine): such a command line is refused with exit status 2. A browser\n"
               "that goes away during the run fails the page, with a message image that\n"
               "names the browser. With */l*, every page of the list uses that browser\n"
               "(give */cdp* on the command line, not in a line); a line with a local\n"
               "file is skipped as unusable. The DevTools address gives full control of\n"
               "that browser: never expose it beyond a trusted network."},
    // Steering the page: after the options above, so that a command line
    // without them reads and fails as it always did.
    {.name = "/delay"_L1,
     .syntax = "MS"_L1,
     .store = NotNegative<&PageRequest::DelayMs>,
     .help = "wait this many milliseconds after load, before the capture"_L1,
     .group = OptionGroup::Steering,
     .whenUnreadable = "Delay \"/delay\" must be a whole number of milliseconds from 0!",
     .manual = "Wait this many milliseconds once the page has loaded (and after */waitfor*),\n"
               "before the capture. The wait counts against */ti*."},
    {.name = "/still"_L1,
     .kind = OptionKind::Flag,
     .store = Flag<&PageRequest::Still>,
     .help = "stop animations, the caret and videos after load"_L1,
     .group = OptionGroup::Steering,
     .manual = "Stop the page's motion after load (and after */delay*): CSS animations and\n"
               "transitions jump to their end (those without an end are cancelled), the\n"
               "text caret is hidden, videos show their first frame and\n"
               "*requestAnimationFrame* no longer calls back."},
    {.name = "/settle"_L1,
     .kind = OptionKind::Flag,
     .store = Flag<&PageRequest::Settle>,
     .help = "wait until the page is still, 10 seconds at most"_L1,
     .group = OptionGroup::Steering,
     .manual = "Before the capture, wait until the page is still: web fonts loaded, no\n"
               "request for 500 ms, and two animation frames in a row that change nothing,\n"
               "animations and transitions finished (or, with */still*, stopped).\n"
               "Requests that stay open do not count: WebSockets, EventSource streams, and\n"
               "XHR or fetch requests open for over a second (long polls). After 10 seconds\n"
               "it gives up and captures the page as it is, with a line on standard error;\n"
               "the run then ends as it would have. The wait counts against */ti*."},
    {.name = "/block"_L1,
     .kind = OptionKind::RepeatableValue,
     .syntax = "PATTERN"_L1,
     .store = Block<&PageRequest::BlockedUrls, &PageRequest::BlockedTypes>,
     .help = "fail requests matching the address (* wildcards), or type:LIST"_L1,
     .group = OptionGroup::Steering,
     .whenUnreadable = "Block \"/block\" must be an address pattern or type: and a list of image, font, media, "
                       "script!",
     .manual = "Fail the page's requests whose address matches _PATTERN_ before they are\n"
               "sent; *\\** stands for any characters, as in Chromium's blocked addresses\n"
               "(such as *\\*.png* or *\\*://ads.example.com/\\**). *type:*_LIST_ blocks by\n"
               "resource type instead: a comma-separated list of *image*, *font*, *media*\n"
               "and *script*. May be given several times."},
    {.name = "/waitfor"_L1,
     .syntax = "CSS"_L1,
     .store = Text<&PageRequest::WaitFor>,
     .help = "wait until an element matching the selector is visible"_L1,
     .group = OptionGroup::Steering,
     .manual = "Wait after load until an element matching the CSS selector list is\n"
               "visible: a box that is not empty, not *visibility:hidden*, not\n"
               "*display:none*. The wait ends with */ti*; without */ti* it gives up after 30\n"
               "seconds with a message image that names the selector."},
    {.name = "/hide"_L1,
     .syntax = "CSS"_L1,
     .store = Text<&PageRequest::Hide>,
     .help = "hide the elements matching the selector; the layout stays"_L1,
     .group = OptionGroup::Steering,
     .manual = "Make every element matching the CSS selector list invisible\n"
               "(*visibility:hidden*), in every frame and open shadow root; the layout\n"
               "keeps their place."},
    {.name = "/remove"_L1,
     .syntax = "CSS"_L1,
     .store = Text<&PageRequest::Remove>,
     .help = "remove the elements matching the selector; the layout closes"_L1,
     .group = OptionGroup::Steering,
     .manual = "Take every element matching the CSS selector list out of the layout\n"
               "(*display:none*), in every frame and open shadow root."},
    {.name = "/el"_L1,
     .syntax = "CSS"_L1,
     .store = Text<&PageRequest::Element>,
     .help = "capture only the first element matching the selector"_L1,
     .group = OptionGroup::Steering,
     .manual = "The picture is the border box of the first element matching the CSS\n"
               "selector list, where it lies in the page, also beyond the screen. An\n"
               "element that does not exist or has an empty box fails the run. */iw* and\n"
               "*/ih* do not apply."},
    {.name = "/pad"_L1,
     .syntax = "N"_L1,
     .store = NotNegative<&PageRequest::ElementPadding>,
     .help = "with /el: this many CSS pixels of the page around the element"_L1,
     .group = OptionGroup::Steering,
     .whenUnreadable = "Padding \"/pad\" must be a whole number of pixels from 0!",
     .manual = "With */el*: take this many CSS pixels of the page around the element, as\n"
               "far as the page reaches."},
    {.name = "/scale"_L1,
     .syntax = "F"_L1,
     .store = Scale<&PageRequest::DeviceScale>,
     .help = "device scale factor from 1 to 4: the picture is F times larger"_L1,
     .group = OptionGroup::Steering,
     .whenUnreadable = "Scale \"/scale\" must be a number from 1 to 4!",
     .manual = "Device pixels per CSS pixel, from 1 to 4 (such as 2 or 1.5): the page is\n"
               "drawn as on a screen of that density and the picture is its CSS size\n"
               "times _F_. */iw* and */ih* stay in CSS pixels."},
    {.name = "/dark"_L1,
     .kind = OptionKind::Flag,
     .store = Flag<&PageRequest::DarkColorScheme>,
     .help = "the page sees prefers-color-scheme: dark"_L1,
     .group = OptionGroup::Steering,
     .manual = "The page sees the dark colour scheme (*prefers-color-scheme: dark*)."},
    {.name = "/device"_L1,
     .syntax = "NAME"_L1,
     .store = DeviceName,
     .help = "a phone or tablet as the page sees it; /device=list lists them"_L1,
     .group = OptionGroup::Steering,
     .whenUnreadable = "Device \"/device\" must be a name of the device table (Pixcli /device=list)!",
     .then = DeviceScaleUnlessGiven,
     .manual = "A phone or tablet as the page sees it, by the names of Playwright's\n"
               "device list (such as \"iPhone 15\", \"Pixel 7\", \"iPad Mini\"): its viewport,\n"
               "device scale (unless */scale* gives one), mobile layout, touch and user\n"
               "agent (unless */ua* gives one). *Pixcli /device=list* prints the table."},
    {.name = "/media"_L1,
     .syntax = "TYPE"_L1,
     .store = MediaType,
     .help = "the emulated media type: print or screen"_L1,
     .group = OptionGroup::Steering,
     .whenUnreadable = "Media \"/media\" must be print or screen!",
     .manual = "The media type the page's style sheets see: *print* or *screen*."},
    {.name = "/reduced-motion"_L1,
     .kind = OptionKind::Flag,
     .store = Flag<&PageRequest::ReducedMotion>,
     .help = "the page sees prefers-reduced-motion: reduce"_L1,
     .group = OptionGroup::Steering,
     .manual = "The page sees *prefers-reduced-motion: reduce*."},
    {.name = "/tz"_L1,
     .syntax = "ZONE"_L1,
     .store = TimeZoneName,
     .help = "the page's time zone, an IANA name such as Asia/Tokyo"_L1,
     .group = OptionGroup::Steering,
     .whenUnreadable = "Time zone \"/tz\" must be an IANA time zone name such as Europe/Berlin!",
     .manual = "The time zone the page's clock and dates are in, an IANA name such as\n"
               "Asia/Tokyo or UTC."},
    {.name = "/lang"_L1,
     .syntax = "TAG"_L1,
     .store = Text<&PageRequest::Languages>,
     .help = "the page's language: Accept-Language and navigator.language"_L1,
     .group = OptionGroup::Steering,
     .then = CheckLanguage,
     .manual = "The language the page and its server see (*Accept-Language* and\n"
               "*navigator.language*), a tag such as de-DE; several in order of\n"
               "preference with commas (\"de-CH, en\")."},
    {.name = "/insecure"_L1,
     .kind = OptionKind::Flag,
     .store = Flag<&PageRequest::IgnoreCertificateErrors>,
     .help = "ignore certificate errors for this page only"_L1,
     .group = OptionGroup::Steering,
     .manual = "Load the page although its server's certificate (or that of a resource)\n"
               "is not trusted: expired, self-signed, for another name. Only this page\n"
               "is let through, in a browser context of its own; the other pages of a\n"
               "list still fail on such a certificate."},
    {.name = "/proxy"_L1,
     .syntax = "URL"_L1,
     .store = PageProxy,
     .help = "this page's proxy: http://, https:// or socks5://HOST:PORT"_L1,
     .group = OptionGroup::Steering,
     .whenUnreadable = "Proxy \"/proxy\" must be http://, https:// or socks5:// with HOST:PORT, and no user or "
                       "password!",
     .manual = "Send the page's requests through a proxy, *http://*, *https://* or\n"
               "*socks5://* with _HOST:PORT_, in a browser context of the page's own;\n"
               "also requests to the machine itself (127.0.0.1, localhost). A user and\n"
               "password in the address are refused and never shown."},
    {.name = "/css"_L1,
     .syntax = "TEXT"_L1,
     .store = Text<&PageRequest::Style>,
     .help = "add a style sheet after load (@FILE reads it from a file)"_L1,
     .group = OptionGroup::Steering,
     .manual = "Add a style sheet to the page after load, in every frame and open shadow\n"
               "root. _@FILE_ reads it from a file (UTF-8); a text that starts with \"@\"\n"
               "itself (an at-rule) is given with a blank in front."},
    {.name = "/js"_L1,
     .syntax = "TEXT"_L1,
     .store = Text<&PageRequest::Script>,
     .help = "run a script after load and /css (@FILE reads it from a file)"_L1,
     .group = OptionGroup::Steering,
     .manual = "Run a script in the page after load and after */css*; a promise it\n"
               "returns is awaited (within */ti*, or 30 seconds without). _@FILE_ reads\n"
               "it from a file (UTF-8); it is never handed to a shell. A script that\n"
               "throws fails the run with its message."},
    {.name = "/header"_L1,
     .kind = OptionKind::RepeatableValue,
     .syntax = "NAME: VALUE"_L1,
     .store = Header<&PageRequest::ExtraHeaders>,
     .help = "an extra request header for the address's own origin"_L1,
     .group = OptionGroup::Steering,
     .whenUnreadable = "Header \"/header\" must be written as \"Name: value\"!",
     .then = CheckHeaders,
     .manual = "An extra request header, sent with the requests of the page and of its\n"
               "resources on the address's own origin (scheme, host and port), also\n"
               "after a redirect that stays there; never to another server. Headers the\n"
               "web engine makes itself (Host, Content-Length, Transfer-Encoding,\n"
               "Keep-Alive, TE, Trailer, Upgrade, Proxy-...) are refused."},
    {.name = "/cookie"_L1,
     .kind = OptionKind::RepeatableValue,
     .syntax = "NAME=VALUE"_L1,
     .store = CookieList<&PageRequest::Cookies>,
     .help = "a cookie for the address's host; several as \"a=1; b=2\""_L1,
     .group = OptionGroup::Steering,
     .whenUnreadable = "Cookie \"/cookie\" must be written as \"name=value\" or \"a=1; b=2\"!",
     .manual = "A cookie for the host of the address, sent from the first request on;\n"
               "several in one value as a Cookie header writes them (\"a=1; b=2\")."},
    {.name = "/cookies"_L1,
     .syntax = "FILE"_L1,
     .store = Text<&PageRequest::CookieFile>,
     .help = "cookies from a Netscape cookies.txt file (as curl writes it)"_L1,
     .group = OptionGroup::Steering,
     .completion = ValueCompletion::FileName,
     .manual = "Cookies from a Netscape cookies.txt file, as curl and wget write it. A\n"
               "file that cannot be read or holds no valid line fails the run."},
    {.name = "/ua"_L1,
     .syntax = "TEXT"_L1,
     .store = Text<&PageRequest::UserAgent>,
     .help = "the user agent the page and its server see"_L1,
     .group = OptionGroup::Steering,
     .then = CheckUserAgent,
     .manual = "The user agent the page and its server see (printable ASCII, at most 512\n"
               "characters)."},
    {.name = "/auth"_L1,
     .syntax = "USER:PASSWORD"_L1,
     .store = Credentials<&PageRequest::Credentials>,
     .help = "answer the server's HTTP authentication challenge once"_L1,
     .group = OptionGroup::Steering,
     .whenUnreadable = "Credentials \"/auth\" must be written as \"user:password\"!",
     .manual = "Answer the HTTP authentication challenge of the address's own server\n"
               "once; the password is all after the first colon. A second challenge (a\n"
               "wrong password) fails the run with the server's status. The credentials\n"
               "go to no other server and into no log; only a list run's failed list\n"
               "(*/failed*, made readable by its owner alone) holds them, to run the\n"
               "line again."},
    // The file's quality and the picture's rectangle.
    {.name = "/q"_L1,
     .syntax = "N"_L1,
     .store = Quality,
     .help = "quality of a JPEG or WebP file, 1 to 100 (default 90)"_L1,
     .group = OptionGroup::Picture,
     .whenUnreadable = "Quality \"/q\" must be a whole number from 1 to 100!",
     .manual = "The quality of a JPEG or WebP file (the picture and the thumbnail), from\n"
               "1 (smallest) to 100 (best); 90 when absent. For the lossless formats it\n"
               "is ignored, with a line on standard error."},
    {.name = "/clip"_L1,
     .syntax = "X,Y,W,H"_L1,
     .store = Clip,
     .help = "capture this rectangle of the page, in CSS pixels"_L1,
     .group = OptionGroup::Steering,
     .whenUnreadable = "Clip \"/clip\" must be X,Y,W,H: four whole numbers of CSS pixels, W and H from 1, "
                       "X+W and Y+H at most 100000!",
     .then = CheckClipAlone,
     .manual = "The picture is the rectangle of the page _W_ by _H_ CSS pixels whose top\n"
               "left corner is _X_ pixels from the page's left and _Y_ from its top, also\n"
               "beyond the screen; times */scale* in device pixels. */iw*, */ih* and\n"
               "*/el* do not apply with it."},
};

// The order is that of the headings and independent of kRows: the rows of ManyPages are read
// first, yet its heading comes last. Each group that a row names has an entry here, so a new group
// needs one too.
const OptionGroupHeading kGroups[] = {
    {OptionGroup::Page, "Page"_L1},
    {OptionGroup::Steering, "Steering the page"_L1},
    {OptionGroup::Picture, "Picture"_L1},
    {OptionGroup::ThumbnailAndCrops, "Thumbnail and crops"_L1},
    {OptionGroup::AfterSaving, "After saving"_L1},
    {OptionGroup::MessageImage, "Message image"_L1},
    {OptionGroup::ManyPages, "Many pages and remote engine"_L1},
};

}  // namespace

// The reading and IsRunOption walk this one table, so a row added to kRows is known to both at
// once. The span points into a constant array that lives as long as the program, so callers may
// keep it.
std::span<const OptionRow> PixcliOptionTable()
{
    return kRows;
}

std::span<const OptionGroupHeading> OptionGroupHeadings()
{
    return kGroups;
}

// Gives "/tc" for a flag and "/w=WIDTH" for an option with a value. A repeatable option looks like
// one that takes a single value, as in "/block=PATTERN"; that it may be given several times has to
// be said in its help or manual text.
QString WrittenForm(const OptionRow& row)
{
    if (row.kind == OptionKind::Flag)
        return QString(row.name);
    return row.name + u'=' + row.syntax;
}
