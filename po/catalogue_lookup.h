// Looking up the program's own texts in the catalogue built into the
// programs that have no gettext (Windows, the browser).
#pragma once

#include <cstring>

#include "catalogue/catalogue.h"

namespace catalogue {

// The catalogue's language that the locale or language name `name` is in
// ("ru", "ru_RU.UTF-8", "ru-RU"), if the catalogue has it.
inline const Language* LanguageNamed(const char* name) {
  if (!name) return nullptr;
  for (const Language& language : kLanguages) {
    const std::size_t length = std::strlen(language.code);
    if (std::strncmp(name, language.code, length) != 0) continue;
    const char after = name[length];
    if (after == '\0' || after == '_' || after == '-' || after == '.' || after == '@') {
      return &language;
    }
  }
  return nullptr;
}

// `english` in `language`, or `english` itself where it has none.
inline const char* Find(const Language* language, const char* english) {
  if (!language || !english) return english;
  for (int i = 0; i < language->count; ++i) {
    if (std::strcmp(language->entries[i].english, english) == 0) {
      return language->entries[i].translation;
    }
  }
  return english;
}

}  // namespace catalogue
