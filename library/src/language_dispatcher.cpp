/*
 * Keeps the active language as a number from a fixed table of three and signals languageChanged
 * when it changes.
 */
#include "korva/library/language_dispatcher.h"

#include <algorithm>

namespace korva::library {

TsiLangDispatcher::TsiLangDispatcher(QObject* parent)
    : QObject(parent),
      languages_{
          {1, QStringLiteral("Portuguese")}, {2, QStringLiteral("Spanish")}, {3, QStringLiteral("English")}} {
    setObjectName(QStringLiteral("siLangDispatcher_Main"));
}

QString TsiLangDispatcher::ActiveLanguageName() const {
    for (const Language& language : languages_) {
        if (language.number == active_) {
            return language.name;
        }
    }
    // Returns "" when the active number matches no entry in the table.
    return {};
}

// Numbers outside the table, such as 0 or 4, and the number already active are ignored without a
// signal.
void TsiLangDispatcher::SetActiveLanguage(int number) {
    const bool known = std::any_of(languages_.begin(), languages_.end(),
                                   [number](const Language& language) { return language.number == number; });
    if (!known || number == active_) {
        return;
    }
    active_ = number;
    emit languageChanged(number);
}

}  // namespace korva::library
