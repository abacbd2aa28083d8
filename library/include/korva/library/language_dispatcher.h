#pragma once
// The user-interface language dispatcher: languages numbered from 1 (1 Portuguese, 2 Spanish,
// 3 English), active language 1. Screens that keep translatable texts follow languageChanged.
#include <QObject>
#include <QString>
#include <vector>

namespace korva::library {

class TsiLangDispatcher : public QObject {
    Q_OBJECT

public:
    struct Language {
        int number;
        QString name;
    };

    explicit TsiLangDispatcher(QObject* parent = nullptr);

    const std::vector<Language>& Languages() const { return languages_; }
    int ActiveLanguage() const { return active_; }
    QString ActiveLanguageName() const;
    // A number that names no language keeps the active one.
    void SetActiveLanguage(int number);

signals:
    void languageChanged(int number);

private:
    std::vector<Language> languages_;
    int active_ = 1;
};

}  // namespace korva::library
