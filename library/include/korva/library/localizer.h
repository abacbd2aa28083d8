#pragma once
// The toolkit's translation of its own texts (dialog buttons, edit-box context menus, grid texts)
// from a translation file, applied to Qt's strings through a QTranslator.
//
// Translation file format (UTF-8 text):
//
//     ; a comment (also "#"), blank lines are ignored
//     [Portuguese]
//     QPlatformTheme/Cancel=Cancelar
//     QLineEdit/&Copy=&Copiar
//     [Spanish]
//     QPlatformTheme/Cancel=Cancelar
//     QLineEdit/&Copy=&Copiar
//
// - One section per language; its index is its place in the file, counting from 0.
// - Each entry is CONTEXT/SOURCE=TRANSLATION: CONTEXT is the Qt context of the text (the class
//   that translates it, such as QPlatformTheme for dialog buttons, QLineEdit and
//   QWidgetTextControl for edit-box context menus, QAbstractItemView or our grids' class for grid
//   texts), SOURCE is Qt's own English text with its "&" marks, exactly as Qt writes it. The first
//   "/" ends the context and the first "=" ends the source. Blanks around the key and the
//   translation are dropped.
// - In keys and translations "\n" is a line break, "\t" a tab, "\=" an equals sign and "\\" a
//   backslash; any other backslash is an error.
// - Texts the active language does not name keep Qt's built-in wording.
// A file that breaks these rules (text before the first section, a section without a name or
// named twice, an entry without "=", a key without a context or a source, a bad escape, text that
// is not UTF-8, no section at all) is refused with the line at fault.
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <stdexcept>
#include <vector>

namespace korva::library {

class LocalizerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TcxLocalizer : public QTranslator {
    Q_OBJECT

public:
    explicit TcxLocalizer(QObject* parent = nullptr);
    ~TcxLocalizer() override;

    // Reads a translation file. A broken or unreadable file raises LocalizerError and leaves the
    // localizer as it was.
    void LoadFromFile(const QString& fileName);
    // The same from text; `origin` names it in messages.
    void LoadFromText(const QString& text, const QString& origin);
    QString FileName() const { return fileName_; }

    // Language names in file order.
    QStringList Languages() const;
    // Selects a language by index from 0; an index past the last selects the last, below 0 the
    // first.
    void SetLanguageIndex(int index);
    int LanguageIndex() const { return languageIndex_; }
    QString LanguageName() const;

    // An active localizer is installed in the application: Qt's texts come from the selected
    // language. Activating needs the toolkit initialised (toolkit::initialize).
    bool Active() const { return active_; }
    void SetActive(bool active);

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override;

private:
    struct Language {
        QString name;
        QHash<QString, QString> texts;  // key: context + '\x1f' + source
    };

    std::vector<Language> languages_;
    QString fileName_;
    int languageIndex_ = 0;
    bool active_ = false;
};

// The toolkit's deferred unit initialisation and finalisation. Inside a plug-in the toolkit waits
// until it is told: initialisation needs the host's QApplication and comes before the library's
// first window; finalisation deactivates every localizer still active and must run before the
// plug-in is unloaded. A second finalisation has nothing left to do.
namespace toolkit {
void initialize();
void finalize();
bool initialized();
}  // namespace toolkit

}  // namespace korva::library
