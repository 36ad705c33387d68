/*
 * Turns the driver's signed state codes into message-box texts, captions and icons, and shows
 * them. A fixed table maps each code to its text, caption, icon and a kind; ShownText uses the
 * kind to decide how the table text is wrapped: unchanged, after a sentence naming the card
 * number, or inside the sentence about a device that could not be opened. DriverErrorMessage looks
 * up one code and drops the codes that need no message. DriverStateMessages applies it to a whole
 * state record, in the order the startup check uses. ShowDriverError and CheckDriverStates put the
 * resulting messages on screen with MessageBoxA.
 */
#include "card/driver_states.h"

#include <array>
#include <cstdio>

#include "host/win/gui/messagebox.h"

namespace card {
namespace {

// How the table's text is wrapped into the shown text.
enum class Kind { Fixed, Card, Device, Rate };

// The table uses only these three captions and two icons. The information icon appears only with
// the warning caption, in the entries for -52 to -54; every other entry uses the error icon.
constexpr const char* kCaptionError = "Zelto Fehler";                    // A
constexpr const char* kCaptionInit = "Zelto Initialisierungsfehler";     // B
constexpr const char* kCaptionWarning = "Zelto Warnung";                 // C
constexpr unsigned kIconError = win::MB_ICONERROR;
constexpr unsigned kIconInfo = win::MB_ICONINFORMATION;

// One table row: the state code it answers, how ShownText wraps its text, the text itself, and the
// caption and icon of its box. No code appears twice in the table, so Find has at most one match.
struct Entry {
  std::int32_t code;
  Kind kind;
  const char* text;
  const char* caption;
  unsigned icon;
};

// ShownText appends this sentence only to Device texts. Most Fixed, Card and Rate texts that need
// it already carry it in the table.
constexpr const char* kNoAudio = "Keine Audiofunktionen auf diesem Gerät verfügbar.";

// Codes are listed in descending order, but Find scans the whole table, so the order does not
// affect the result. There are no rows for -9 to -16, -32 to -48 or -50. Code -50 is filtered out
// before any lookup; the other missing codes get the generic "Undefined ErrId" message. Rate texts
// keep their %s and %d because nothing here formats them.
const std::array kTable = {
    Entry{-1, Kind::Fixed,
          "Der Zelto Treiber konnte nicht initialisiert werden. \r\nNicht genügend Speicher verfügbar.\r\n"
          "Keine Audiofunktionen auf diesem Gerät verfügbar.",
          kCaptionError, kIconError},
    Entry{-2, Kind::Card, "Fehler beim Lesen der Datei RBT Datei.", kCaptionError, kIconError},
    Entry{-3, Kind::Card,
          "Die passende .RBT Datei konnte nicht im Systemverzeichnis von Windows gefunden werden.\r\n"
          "Keine Audiofunktionen auf diesem Gerät verfügbar.",
          kCaptionError, kIconError},
    Entry{-4, Kind::Card,
          "Der Zelto Treiber konnte nicht initialisiert werden. \r\nFehlende Timerresourcen im Windows System.\r\n"
          "Keine Audiofunktionen auf diesem Gerät verfügbar.",
          kCaptionError, kIconError},
    Entry{-5, Kind::Device,
          "Das Aktivieren dieses Gerätes macht eine Reinitialisierung der Hardware notwendig.\r\n"
          "Dies ist derzeit nicht möglich, da andere Geräte der Karte arbeiten.",
          kCaptionError, kIconError},
    Entry{-6, Kind::Fixed,
          "Die Einstellungen des Zelto Treibers können derzeit nicht geändert werden.\r\n"
          "Beenden Sie erst alle Anwendungen, welche die Zelto verwenden.",
          kCaptionError, kIconError},
    Entry{-7, Kind::Fixed,
          "Der Zelto Treiber konnte nicht initialisiert werden. \r\nFehler beim Lesen der Systemregistrierung.\r\n"
          "Keine Audiofunktionen auf diesem Gerät verfügbar.",
          kCaptionError, kIconError},
    Entry{-8, Kind::Fixed,
          "Der Zelto Treiber konnte nicht initialisiert werden. \r\nSorry, interner Zeigerfehler.\r\n"
          "Keine Audiofunktionen auf diesem Gerät verfügbar.",
          kCaptionError, kIconError},
    Entry{-17, Kind::Fixed,
          "Der Zelto Treiber konnte nicht initialisiert werden. \r\nDas Modul Zelto.VXD wurde nicht geladen.\r\n"
          "Keine Audiofunktionen auf diesem Gerät verfügbar.",
          kCaptionInit, kIconError},
    Entry{-18, Kind::Fixed,
          "Der Zelto Treiber konnte nicht initialisiert werden. \r\nKernel Driver Device konnte nicht geöffnet werden.\r\n"
          "Keine Audiofunktionen auf diesem Gerät verfügbar.",
          kCaptionInit, kIconError},
    Entry{-19, Kind::Fixed,
          "Der Zelto Treiber konnte nicht initialisiert werden. \r\nKernel Audio Devices konnten nicht geöffnet werden.\r\n"
          "Keine Audiofunktionen auf diesem Gerät verfügbar.",
          kCaptionInit, kIconError},
    Entry{-20, Kind::Fixed,
          "Fehler beim Erzeugen eines Kernel Ereignisobjects.\r\nKeine Audiofunktionen auf diesem Gerät verfügbar.",
          kCaptionInit, kIconError},
    Entry{-21, Kind::Card,
          "Die Playcounter der Zelto ließen sich nicht zurücksetzen. \r\nKeine Audiofunktionen auf diesem Gerät verfügbar.",
          kCaptionInit, kIconError},
    Entry{-22, Kind::Card, "Die Playcounter der Zelto laufen nicht. \r\nKeine Audiofunktionen auf diesem Gerät verfügbar.",
          kCaptionInit, kIconError},
    Entry{-23, Kind::Card,
          "Die Recordcounter der Zelto ließen sich nicht zurücksetzen. \r\nKeine Audiofunktionen auf diesem Gerät verfügbar.",
          kCaptionInit, kIconError},
    Entry{-24, Kind::Card,
          "Die Recordcounter der Zelto laufen nicht. \r\nKeine Audiofunktionen auf diesem Gerät verfügbar.", kCaptionInit,
          kIconError},
    Entry{-25, Kind::Card, "IRQ konnte nicht belegt werden.\r\nKeine Audiofunktionen auf diesem Gerät verfügbar.",
          kCaptionInit, kIconError},
    Entry{-26, Kind::Card,
          "Der Interrupt Request der Hardware bleibt unerkannt.\r\nKeine Audiofunktionen auf diesem Gerät verfügbar.",
          kCaptionInit, kIconError},
    Entry{-27, Kind::Fixed,
          "Der Zelto Treiber konnte nicht initialisiert werden. \r\nFalsche Version des Moduls Zelto.VXD\r\n"
          "Keine Audiofunktionen auf diesem Gerät verfügbar.",
          kCaptionInit, kIconError},
    Entry{-28, Kind::Card,
          "DirectSound Modul konnte nicht initialisiert werden.\r\nKeine Audiofunktionen auf diesem Gerät verfügbar.",
          kCaptionInit, kIconError},
    Entry{-29, Kind::Card, "Midi Modul konnte nicht initialisiert werden.\r\nKeine Audiofunktionen auf diesem Gerät verfügbar.",
          kCaptionInit, kIconError},
    Entry{-30, Kind::Card, "Fpga konnte nicht initialisiert werden.\r\nKeine Audiofunktionen auf diesem Gerät verfügbar.",
          kCaptionInit, kIconError},
    Entry{-31, Kind::Card, "Kartenspeicher fehlerhaft.\r\nKeine Audiofunktionen auf diesem Gerät verfügbar.", kCaptionInit,
          kIconError},
    Entry{-49, Kind::Device, "Fehler bei I/O Operation mit Kernel.", kCaptionError, kIconError},
    Entry{-51, Kind::Rate,
          "Die analogen Aufnahme- und Wiedergabekanäle können nur mit der selben Samplerate arbeiten.", kCaptionError,
          kIconError},
    Entry{-52, Kind::Rate,
          "Die für das Gerät \"%s\" geforderte Samplerate von %d Hz stimmt nicht mit der des angeschlossenen und Clock "
          "Generators (%d Hz) überein.",
          kCaptionWarning, kIconInfo},
    Entry{-53, Kind::Rate,
          "Die für das Gerät \"%s\" geforderte Samplerate von %d Hz kann nicht bereitgestellt werden.\r\n"
          "Die Zelto Hardware konnte sich nicht auf den externen Clock einstellen (No Lock).",
          kCaptionWarning, kIconInfo},
    Entry{-54, Kind::Rate,
          "Die für das Gerät \"%s\" geforderte Samplerate von %d Hz kann nicht bereitgestellt werden.\r\n"
          "Der externe Clock entspricht einer Samplerate von %d Hz.",
          kCaptionWarning, kIconInfo},
    Entry{-55, Kind::Device, "Gleichzeitige Aufnahme und Wiedergabe nicht möglich.", kCaptionError, kIconError},
    Entry{-56, Kind::Device, "Fehler beim Erzeugen eines Threads.", kCaptionError, kIconError},
    Entry{-57, Kind::Device, "Fehler beim Erzeugen eines Kernel Ereignisobjects.", kCaptionInit, kIconError},
    Entry{-58, Kind::Device, "Fehler beim Öffnen eines Kernel Ereignisobjekts.", kCaptionInit, kIconError},
    Entry{-59, Kind::Device, "Fehler beim Warten auf Ereignisobjekt.", kCaptionInit, kIconError},
    Entry{-60, Kind::Device, "Adat-Monitoring ist aktiv.", kCaptionError, kIconError},
    Entry{-61, Kind::Rate, "Sorry, Interner Fehler: Diese Fehlermeldung (NoRwP) dürfte nie erscheinen.", kCaptionError,
          kIconError},
};

// Linear search that returns a pointer into the static table, valid for the whole run. It returns
// null for any code without a row, for example -9 or a positive code.
const Entry* Find(std::int32_t code) {
  for (const Entry& entry : kTable) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

// The startup check knows no device name and no rates: a device text has no name (two blanks
// after "Das Gerät") and a rate text keeps its placeholders.
std::string ShownText(const Entry& entry, int cardNumber) {
  // For card 2 and a Card entry, the text becomes the card sentence ending in "#2", then a line
  // break, then the table text. cardNumber is read only for the Card kind.
  switch (entry.kind) {
    case Kind::Fixed:
    case Kind::Rate:
      return entry.text;
    case Kind::Card:
      return "Die Hardware der Zelto Karte #" + std::to_string(cardNumber) +
             " konnte nicht initialisiert werden. \r\n" + entry.text;
    case Kind::Device:
      return std::string("Das Gerät ") + " konnte nicht geöffnet werden. \r\n" + entry.text + "\r\n" + kNoAudio;
  }
  // Reached only for a Kind value outside the four enumerators. It also gives the function a
  // return on every path.
  return entry.text;
}

}  // namespace

// Codes 1 (kStateReady), 0 and -50 produce no message. Any other code produces one: a code with no
// row still gets a box with "Internal Error" as caption and the error icon, so it is never
// silently skipped.
std::optional<TDriverMessage> DriverErrorMessage(int cardNumber, std::int32_t code) {
  if (code == 1 || code == 0 || code == -50) return std::nullopt;
  const Entry* entry = Find(code);
  if (!entry) return TDriverMessage{"Undefined ErrId", "Internal Error", kIconError};
  return TDriverMessage{ShownText(*entry, cardNumber), entry->caption, entry->icon};
}

// Worked cases. Global -27: only that message, and the cards are not read. Global -17: no messages
// at all. Global -3 with Card {-3, 0, 0, 0}: the global code equals the first card's, so only card
// 1's message appears, once. Global 1 with Card {1, -25, 0, 0}: card 1 is filtered as ready, and
// card 2 yields the IRQ text with "#2".
std::vector<TDriverMessage> DriverStateMessages(const TDriverStates& states) {
  std::vector<TDriverMessage> shown;
  // Collects the messages in call order; codes that DriverErrorMessage drops add nothing.
  auto add = [&](int cardNumber, std::int32_t code) {
    if (auto message = DriverErrorMessage(cardNumber, code)) shown.push_back(*message);
  };
  const std::int32_t global = states.Global;
  if (global == kStateWrongModuleVersion) {
    // A global code is shown with card number 0. This matters only for a Card-kind code, which
    // would read "#0".
    add(0, global);
    return shown;
  }
  // The header leaves this state for the caller to handle after the check, so no box is produced
  // here.
  if (global == kStateModuleNotLoaded) return shown;
  // When the global state repeats the first card's, only the card's message is shown.
  if (global != kStateReady && global != states.Card[0]) add(0, global);
  // Card numbers shown are 1-based. The loop stops at the first zero state or after the fourth
  // card, the size of Card.
  for (int n = 0; n < 4 && states.Card[n] != 0; ++n) add(n + 1, states.Card[n]);
  return shown;
}

// The box has no owner window and only an OK button, plus the entry's icon. For codes with no
// message, nothing is shown and the result is false.
bool ShowDriverError(int cardNumber, std::int32_t code) {
  auto message = DriverErrorMessage(cardNumber, code);
  if (!message) return false;
  win::MessageBoxA(0, message->Text.c_str(), message->Caption.c_str(), win::MB_OK | message->Icon);
  return true;
}

// Shows one box per message, in the order DriverStateMessages returns them. Each MessageBoxA call
// waits until its box is dismissed before the next appears.
void CheckDriverStates(const TDriverStates& states) {
  for (const TDriverMessage& message : DriverStateMessages(states)) {
    win::MessageBoxA(0, message.Text.c_str(), message.Caption.c_str(), win::MB_OK | message.Icon);
  }
}

}  // namespace card
