/*
 * Runs a Qt translator that loads a UTF-8 text file of language sections ("[Name]"), each holding
 * CONTEXT/TEXT=translation entries. FileParser turns the text into a list of languages, each a
 * hash whose key joins the context and the source text. The localizer serves the hash of one
 * language, chosen by index, through translate, and answers only while it is active. Activation
 * needs toolkit::initialize first, and toolkit::finalize deactivates every localizer still active.
 * Loading a file or changing the language while active reinstalls the translator so that Qt asks
 * for its texts again.
 */
#include "korva/library/localizer.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <optional>

namespace korva::library {

namespace {

const QChar kKeySeparator(0x1f);

// Context "QPlatformTheme" and source "Cancel" give the key QPlatformTheme, then the 0x1f
// character, then Cancel.
QString keyOf(const QString& context, const QString& source) {
    return context + kKeySeparator + source;
}

// Shared by the whole process. QPointer entries read as null once their localizer is destroyed, so
// finalize skips them.
struct ToolkitState {
    bool initialized = false;
    std::vector<QPointer<TcxLocalizer>> active;
};

ToolkitState& toolkitState() {
    static ToolkitState state;
    return state;
}

class FileParser {
public:
    explicit FileParser(QString origin) : origin_(std::move(origin)) {}

    struct Language {
        QString name;
        QHash<QString, QString> texts;
    };

    // Lines are split on LF, with a trailing CR and a byte-order mark on the first line dropped,
    // and each line is trimmed. The first bad line throws LocalizerError with its number.
    std::vector<Language> parse(const QString& text) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int index = 0; index < lines.size(); ++index) {
            lineNumber_ = index + 1;
            QString line = lines[index];
            if (line.endsWith(QLatin1Char('\r'))) {
                line.chop(1);
            }
            if (index == 0 && line.startsWith(QChar(0xfeff))) {
                line.remove(0, 1);
            }
            parseLine(line.trimmed());
        }
        if (languages_.empty()) {
            fail(QStringLiteral("holds no language: a language starts with a line such as [Portuguese]"),
                 false);
        }
        // Moving the list out leaves the parser empty, so each parser serves a single parse.
        return std::move(languages_);
    }

private:
    void parseLine(const QString& line) {
        // Blank lines and lines opening with ";" or "#" are skipped.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) {
            return;
        }
        if (line.startsWith(QLatin1Char('['))) {
            startLanguage(line);
            return;
        }
        if (languages_.empty()) {
            fail(QStringLiteral("text before the first language section"));
        }
        addEntry(line);
    }

    // "[ English ]" gives "English". "[english]" after "[English]" fails because names are
    // compared without regard to case.
    void startLanguage(const QString& line) {
        if (!line.endsWith(QLatin1Char(']'))) {
            fail(QStringLiteral("a section name needs a closing \"]\""));
        }
        const QString name = line.mid(1, line.size() - 2).trimmed();
        if (name.isEmpty()) {
            fail(QStringLiteral("a language section needs a name"));
        }
        const bool taken =
            std::any_of(languages_.begin(), languages_.end(), [&name](const Language& language) {
                return language.name.compare(name, Qt::CaseInsensitive) == 0;
            });
        if (taken) {
            fail(QStringLiteral("the language \"%1\" is named twice").arg(name));
        }
        languages_.push_back({name, {}});
    }

    // "QPlatformTheme/Cancel = Cancelar" stores Cancelar under context QPlatformTheme and text
    // Cancel. The key splits at its first slash after unescaping, so "Ctx/a/b" gives context Ctx
    // and text "a/b". A slash at either end of the key fails.
    void addEntry(const QString& line) {
        const std::optional<qsizetype> equals = firstUnescaped(line, QLatin1Char('='));
        if (!equals) {
            fail(QStringLiteral("an entry needs \"=\" between the text and its translation"));
        }
        const QString key = unescape(line.left(*equals).trimmed());
        const QString translation = unescape(line.mid(*equals + 1).trimmed());
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        if (slash <= 0 || slash == key.size() - 1) {
            fail(QStringLiteral("an entry's key is CONTEXT/TEXT, such as QPlatformTheme/Cancel"));
        }
        languages_.back().texts.insert(keyOf(key.left(slash), key.mid(slash + 1)), translation);
    }

    // A backslash skips the character after it, so "\=" is never taken as the separator.
    static std::optional<qsizetype> firstUnescaped(const QString& line, QChar wanted) {
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line[i] == QLatin1Char('\\')) {
                ++i;
            } else if (line[i] == wanted) {
                return i;
            }
        }
        return std::nullopt;
    }

    // "Line\nTwo" gives a real line break. A lone backslash at the end finds a null next character
    // and fails as an unknown escape.
    QString unescape(const QString& text) {
        QString result;
        result.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != QLatin1Char('\\')) {
                result.append(text[i]);
                continue;
            }
            const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
            ++i;
            if (next == QLatin1Char('n')) {
                result.append(QLatin1Char('\n'));
            } else if (next == QLatin1Char('t')) {
                result.append(QLatin1Char('\t'));
            } else if (next == QLatin1Char('=') || next == QLatin1Char('\\')) {
                result.append(next);
            } else {
                fail(QStringLiteral("unknown escape after \"\\\" (use \\n, \\t, \\= or \\\\)"));
            }
        }
        return result;
    }

    [[noreturn]] void fail(const QString& reason, bool withLine = true) const {
        const QString where = withLine ? QStringLiteral(", line %1").arg(lineNumber_) : QString();
        throw LocalizerError(
            QStringLiteral("Translation file \"%1\"%2: %3").arg(origin_, where, reason).toStdString());
    }

    QString origin_;
    int lineNumber_ = 0;
    std::vector<Language> languages_;
};

}  // namespace

TcxLocalizer::TcxLocalizer(QObject* parent) : QTranslator(parent) {
    setObjectName(QStringLiteral("cxLocalizer"));
}

TcxLocalizer::~TcxLocalizer() {
    // QTranslator takes itself out of the application; the toolkit's list forgets it by itself.
    active_ = false;
}

// A directory, a file that cannot be opened or bytes that are not valid UTF-8 fail before parsing.
// The name is recorded only after a successful load.
void TcxLocalizer::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (QFileInfo(fileName).isDir() || !file.open(QIODevice::ReadOnly)) {
        throw LocalizerError(QStringLiteral("Translation file \"%1\" cannot be read: %2")
                                 .arg(fileName, file.errorString())
                                 .toStdString());
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        throw LocalizerError(
            QStringLiteral("Translation file \"%1\" is not UTF-8 text").arg(fileName).toStdString());
    }
    LoadFromText(text, fileName);
    fileName_ = fileName;
}

void TcxLocalizer::LoadFromText(const QString& text, const QString& origin) {
    // The text is parsed before the old languages are cleared, so a bad file leaves the previous
    // languages in place.
    std::vector<FileParser::Language> parsed = FileParser(origin).parse(text);
    languages_.clear();
    for (auto& language : parsed) {
        languages_.push_back({std::move(language.name), std::move(language.texts)});
    }
    // Each load starts again at the first language.
    languageIndex_ = 0;
    if (active_) {
        // Qt reads the texts again when told the language changed.
        QCoreApplication::removeTranslator(this);
        QCoreApplication::installTranslator(this);
    }
}

QStringList TcxLocalizer::Languages() const {
    QStringList names;
    for (const Language& language : languages_) {
        names.append(language.name);
    }
    return names;
}

// With three languages, index 5 becomes 2 and -1 becomes 0; with no languages the index is 0.
void TcxLocalizer::SetLanguageIndex(int index) {
    const int last = static_cast<int>(languages_.size()) - 1;
    languageIndex_ = std::clamp(index, 0, std::max(last, 0));
    if (active_) {
        QCoreApplication::removeTranslator(this);
        QCoreApplication::installTranslator(this);
    }
}

QString TcxLocalizer::LanguageName() const {
    if (languages_.empty()) {
        return {};
    }
    return languages_[static_cast<std::size_t>(languageIndex_)].name;
}

// Activation installs the translator into the application and records it in the toolkit's list,
// and deactivation removes it from both. It throws, leaving the localizer inactive, when the
// toolkit is not initialised.
void TcxLocalizer::SetActive(bool active) {
    if (active == active_) {
        return;
    }
    auto& state = toolkitState();
    if (active) {
        if (!state.initialized) {
            throw LocalizerError("The toolkit is not initialised: the localizer cannot be activated");
        }
        QCoreApplication::installTranslator(this);
        state.active.emplace_back(this);
    } else {
        QCoreApplication::removeTranslator(this);
        std::erase_if(state.active, [this](const QPointer<TcxLocalizer>& entry) { return entry == this; });
    }
    active_ = active;
}

// An empty string is returned for anything not found, and whenever the localizer is inactive or
// holds no languages.
QString TcxLocalizer::translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                                int /*n*/) const {
    if (!active_ || languages_.empty() || !context || !sourceText) {
        return {};
    }
    const auto& texts = languages_[static_cast<std::size_t>(languageIndex_)].texts;
    const auto found = texts.constFind(keyOf(QString::fromUtf8(context), QString::fromUtf8(sourceText)));
    return found == texts.constEnd() ? QString() : found.value();
}

// True when there are no languages or the current language has no entries.
bool TcxLocalizer::isEmpty() const {
    return languages_.empty() || languages_[static_cast<std::size_t>(languageIndex_)].texts.isEmpty();
}

namespace toolkit {

// The application must be a widgets QApplication; a plain QCoreApplication is refused.
void initialize() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        throw LocalizerError("The host must create its QApplication before loading the plug-in");
    }
    toolkitState().initialized = true;
}

void finalize() {
    auto& state = toolkitState();
    std::vector<QPointer<TcxLocalizer>> active;
    // The list is swapped out first, so the erase_if inside SetActive(false) works on the emptied
    // list and not on the one being walked.
    active.swap(state.active);
    for (const auto& localizer : active) {
        if (localizer) {
            localizer->SetActive(false);
        }
    }
    state.initialized = false;
}

bool initialized() {
    return toolkitState().initialized;
}

}  // namespace toolkit

}  // namespace korva::library
