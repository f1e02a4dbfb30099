#pragma once

// Documents for the benchmarks, made on the spot so that no data file is kept: HTML pages in
// Windows-1251 with CR LF, as the editor gets them.
#include <core/Cp1251.h>

#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace bench {

// Russian prose in light markup: paragraphs of sentences wrapped at about 80 columns, some
// words in bold or in links, quotes, dashes and the letter ё as a Russian text has them.
// At least 60% of the bytes are Cyrillic letters.
inline std::string russianDocument(std::size_t size, unsigned seed = 1) {
    // Common words, so that ё turns up in about as many words as in prose that writes it.
    static const char* const wordsUtf8[] = {
        "и",          "в",           "не",          "на",
        "что",        "он",          "с",           "как",
        "это",        "по",          "но",          "она",
        "к",          "у",           "из",          "за",
        "который",    "только",      "было",        "время",
        "человек",    "когда",       "если",        "уже",
        "может",      "после",       "говорить",    "документ",
        "страница",   "таблица",     "строка",      "разметка",
        "заголовок",  "абзац",       "ссылка",      "изображение",
        "свойство",   "значение",    "элемент",     "атрибут",
        "браузер",    "редактор",    "программа",   "пользователь",
        "окно",       "список",      "описание",    "справочник",
        "оформление", "шрифт",       "цвет",        "ещё",
        "всё",        "её",          "государство", "развитие",
        "общество",   "Москва",      "Россия",      "например",
        "необходимо", "следующий",   "решение",     "вопрос",
        "работа",     "жизнь",       "сейчас",      "здесь",
        "теперь",     "всегда",      "никогда",     "хорошо",
        "большой",    "новый",       "последний",   "русский",
        "главный",    "возможность", "отношение",   "результат",
        "мы",         "вы",          "они",         "я",
        "ты",         "мне",         "его",         "их",
        "так",        "же",          "бы",          "для",
        "от",         "до",          "при",         "о",
        "или",        "чтобы",       "даже",        "себя",
        "свой",       "этот",        "тот",         "весь",
        "год",        "день",        "дело",        "раз",
        "слово",      "место",       "лицо",        "сторона",
        "глаз",       "друг",        "дом",         "рука",
        "мир",        "город",       "вода",        "земля",
        "очень",      "можно",       "нужно",       "надо",
        "потом",      "тогда",       "там",         "тут",
        "где",        "почему"};
    static const std::vector<std::string> words = [] {
        std::vector<std::string> w;
        for (const char* u : wordsUtf8)
            w.push_back(core::cp1251::encodeFromUtf8(u));
        return w;
    }();
    const std::string dash = core::cp1251::encodeFromUtf8(" —");
    const std::string openQuote = core::cp1251::encodeFromUtf8("«");
    const std::string closeQuote = core::cp1251::encodeFromUtf8("»");
    std::mt19937 random(seed);
    auto word = [&] { return words[random() % words.size()]; };

    std::string doc = "<html>\r\n<head><title>" + word() + "</title></head>\r\n<body>\r\n";
    doc.reserve(size + 256);
    std::string line;
    auto flush = [&] {
        doc += line;
        doc += "\r\n";
        line.clear();
    };
    while (doc.size() < size) {
        line = "<p>";
        int sentences = 3 + static_cast<int>(random() % 5);
        for (int s = 0; s < sentences; ++s) {
            int count = 6 + static_cast<int>(random() % 10);
            for (int w = 0; w < count; ++w) {
                std::string next = word();
                if (w == 0)
                    next[0] = static_cast<char>(
                        core::cp1251::toUpper(static_cast<unsigned char>(next[0])));
                switch (random() % 40) {
                case 0:
                    next = "<b>" + next + "</b>";
                    break;
                case 1:
                    next = "<a href=\"page" + std::to_string(random() % 100) + ".htm\">" + next +
                           "</a>";
                    break;
                case 2:
                    next = openQuote + next + closeQuote;
                    break;
                case 3:
                    next += dash;
                    break;
                case 4:
                    next += ',';
                    break;
                default:
                    break;
                }
                if (line.size() + next.size() + 1 > 80)
                    flush();
                else if (!line.empty() && line != "<p>")
                    line += ' ';
                line += next;
            }
            line += '.';
        }
        line += "</p>";
        flush();
    }
    doc += "</body>\r\n</html>\r\n";
    return doc;
}

// Mostly ASCII: the same shape of page with English text and heavier markup.
inline std::string asciiDocument(std::size_t size, unsigned seed = 1) {
    static const char* const words[] = {"the",  "table",  "row",  "of",   "cells", "and",   "a",
                                        "link", "to",     "page", "with", "style", "text",  "in",
                                        "bold", "colour", "font", "size", "width", "border"};
    std::mt19937 random(seed);
    std::string doc;
    doc.reserve(size + 256);
    while (doc.size() < size) {
        doc += "  <tr><td class=\"cell\" width=\"" + std::to_string(random() % 500) + "\">";
        for (int w = 0; w < 6; ++w) {
            doc += words[random() % std::size(words)];
            doc += ' ';
        }
        doc += "</td></tr>\r\n";
    }
    return doc;
}

// The share of a text's bytes that are Cyrillic letters (0xC0..0xFF, Ё and ё).
inline double cyrillicShare(const std::string& bytes) {
    std::size_t n = 0;
    for (unsigned char b : bytes)
        n += b >= 0xC0 || b == 0xA8 || b == 0xB8;
    return bytes.empty() ? 0 : static_cast<double>(n) / static_cast<double>(bytes.size());
}

} // namespace bench
