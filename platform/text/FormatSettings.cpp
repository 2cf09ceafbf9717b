#include "platform/text/FormatSettings.h"

#include "platform/text/CodePage.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#endif

namespace tervane {

namespace {

AnsiString Korean(std::u16string_view text) { return WideToAnsi(text, code_page::Korean); }

#ifdef _WIN32

AnsiString LocaleText(LCTYPE type) {
  // The wide call, converted through the ANSI code page: some A calls answer nothing under Wine
  // (the short time picture).
  wchar_t buffer[256] = {};
  int length = ::GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 256);
  if (length <= 1) return {};
  std::u16string wide(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(length - 1));
  return WideToAnsi(wide);
}

int LocaleNumber(LCTYPE type, int fallback) {
  AnsiString text = LocaleText(type);
  if (text.empty() || text.size() > 4) return fallback;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return fallback;
    value = value * 10 + (c - '0');
  }
  return value;
}

#endif

}  // namespace

AnsiString LocalePictureToFormat(std::string_view picture) {
  unsigned codePage = GetAnsiCodePage();
  AnsiString result;
  std::size_t i = 0;
  while (i < picture.size()) {
    char c = picture[i];
    if (IsDBCSLeadByte(codePage, static_cast<Byte>(c)) && i + 1 < picture.size()) {
      result.append(picture, i, 2);
      i += 2;
    } else if (c == '\'' || c == '"') {
      std::size_t close = picture.find(c, i + 1);
      std::size_t end = close == std::string_view::npos ? picture.size() : close + 1;
      result.append(picture, i, end - i);
      i = end;
    } else if (c == 't') {
      while (i < picture.size() && picture[i] == 't') ++i;
      result += "AMPM";
    } else if (c == 'H') {
      result += 'h';
      ++i;
    } else {
      result += c;
      ++i;
    }
  }
  return result;
}

TFormatSettings KoreanFormatSettings() {
  TFormatSettings s;
  // Texts are move-assigned: assigning a literal over the defaults trips a false -Wrestrict of GCC 12.
  // The won sign has no code in 949; Windows' best-fit conversion answers the backslash.
  s.CurrencyString = AnsiString("\\");
  s.CurrencyFormat = 0;
  s.NegCurrFormat = 0;
  s.CurrencyDecimals = 0;
  s.ThousandSeparator = ',';
  s.DecimalSeparator = '.';
  s.DateSeparator = AnsiString(". ");
  s.TimeSeparator = AnsiString(":");
  s.ListSeparator = ',';
  s.ShortDateFormat = AnsiString("yyyy. M. d.");
  s.LongDateFormat = Korean(u"yyyy년 M월 d일 dddd");
  s.TimeAMString = AnsiString("AM");
  s.TimePMString = AnsiString("PM");
  s.ShortTimeFormat = AnsiString("AMPM h:mm");
  s.LongTimeFormat = AnsiString("AMPM h:mm:ss");
  for (int month = 0; month < 12; ++month) {
    // Appended, not concatenated: operator+ here trips the same false -Wrestrict.
    AnsiString name = std::to_string(month + 1);
    name.append(Korean(u"월"));
    s.ShortMonthNames[month] = name;
    s.LongMonthNames[month] = name;
  }
  static constexpr const char16_t* dayNames[7] = {u"일", u"월", u"화", u"수", u"목", u"금", u"토"};
  for (int day = 0; day < 7; ++day) {
    AnsiString name = Korean(dayNames[day]);
    s.ShortDayNames[day] = name;
    name.append(Korean(u"요일"));
    s.LongDayNames[day] = name;
  }
  s.TwoDigitYearCenturyWindow = 50;
  return s;
}

#ifdef _WIN32

TFormatSettings GetLocaleFormatSettings() {
  TFormatSettings s;
  s.CurrencyString = LocaleText(LOCALE_SCURRENCY);
  s.CurrencyFormat = static_cast<Byte>(LocaleNumber(LOCALE_ICURRENCY, 0));
  s.NegCurrFormat = static_cast<Byte>(LocaleNumber(LOCALE_INEGCURR, 0));
  s.CurrencyDecimals = static_cast<Byte>(LocaleNumber(LOCALE_ICURRDIGITS, 2));
  auto firstChar = [](const AnsiString& text, char fallback) { return text.empty() ? fallback : text[0]; };
  s.ThousandSeparator = firstChar(LocaleText(LOCALE_STHOUSAND), ',');
  s.DecimalSeparator = firstChar(LocaleText(LOCALE_SDECIMAL), '.');
  s.DateSeparator = LocaleText(LOCALE_SDATE);
  s.TimeSeparator = LocaleText(LOCALE_STIME);
  s.ListSeparator = firstChar(LocaleText(LOCALE_SLIST), ',');
  s.ShortDateFormat = LocalePictureToFormat(LocaleText(LOCALE_SSHORTDATE));
  s.LongDateFormat = LocalePictureToFormat(LocaleText(LOCALE_SLONGDATE));
  s.TimeAMString = LocaleText(LOCALE_S1159);
  s.TimePMString = LocaleText(LOCALE_S2359);
  s.ShortTimeFormat = LocalePictureToFormat(LocaleText(LOCALE_SSHORTTIME));
  s.LongTimeFormat = LocalePictureToFormat(LocaleText(LOCALE_STIMEFORMAT));
  for (int month = 0; month < 12; ++month) {
    s.ShortMonthNames[month] = LocaleText(static_cast<LCTYPE>(LOCALE_SABBREVMONTHNAME1 + month));
    s.LongMonthNames[month] = LocaleText(static_cast<LCTYPE>(LOCALE_SMONTHNAME1 + month));
  }
  // The locale counts days from Monday (SDAYNAME1); ours count from Sunday.
  for (int day = 0; day < 7; ++day) {
    int localeDay = (day + 6) % 7;
    s.ShortDayNames[day] = LocaleText(static_cast<LCTYPE>(LOCALE_SABBREVDAYNAME1 + localeDay));
    s.LongDayNames[day] = LocaleText(static_cast<LCTYPE>(LOCALE_SDAYNAME1 + localeDay));
  }
  s.TwoDigitYearCenturyWindow = 50;
  return s;
}

#else

TFormatSettings GetLocaleFormatSettings() { return KoreanFormatSettings(); }

#endif

const TFormatSettings& FormatSettings() {
  // Never destroyed: a worker thread that is first to format must not register an exit handler
  // (the program's exit runs its handlers under a lock such a thread would wait on).
  static const TFormatSettings* const settings = new TFormatSettings(GetLocaleFormatSettings());
  return *settings;
}

}  // namespace tervane
