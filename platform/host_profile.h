// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Every name and path that differs between macOS and Linux (the facts; the command
// lines built from them live with the layer that runs them). Both profiles
// are always built; the app uses the one of the system it runs on.
#pragma once

#include <QString>
#include <QStringList>

class HostProfile {
 public:
  enum class Os { MacOS, Linux };

  // The parts of the process environment that decide where files go.
  struct Environment {
    QString home;             // no trailing separator
    QString xdg_config_home;  // empty: home + "/.config"
    QString xdg_state_home;   // empty: home + "/.local/state"
    QString user_name;
    // False when the home folder or an XDG folder is named in bytes that are not UTF-8. Qt
    // reads such a name with U+FFFD in their place, so a path built from it names another
    // folder, perhaps somebody else's.
    bool folders_named_in_text = true;
    // The macOS property-list editor; tests put a stub in its place.
    QString plist_buddy = QStringLiteral("/usr/libexec/PlistBuddy");
    // The macOS Applications folder, with a trailing separator; tests put a temporary
    // folder in its place so that a move never reaches the real one.
    QString mac_applications = QStringLiteral("/Applications/");
    // The macOS folder of the agent script and its runner; tests put a temporary folder
    // in its place.
    QString mac_agent_folder = QStringLiteral("/usr/local/bin");
  };

  static Environment process_environment();
  static HostProfile current();  // this system's profile over the process environment
  static HostProfile for_os(Os os, Environment environment);

  Os os() const { return os_; }
  const Environment& environment() const { return environment_; }

  // The same machine seen from one record: its agent script, run record and notice file
  // carry the record's id ("quorbit-2" beside "quorbit"); the locks, the history and every
  // other path stay the machine's. The first record has the empty id and keeps the names
  // the single record always had. The id must be a name the records store made (digits).
  HostProfile for_record(const QString& id) const;
  const QString& record() const { return record_; }

  // The script the background agent runs; the update action rewrites it.
  QString agent_script_path() const;
  // Linux keeps the script in a folder of its own that only the user may enter.
  bool agent_script_folder_is_private() const;
  // Where versions before the agent executable kept the bash runner they generated beside
  // the script; the app removes it when it finds one.
  QString agent_runner_path() const;
  // The record of the agent's runs (and of the window's updates), beside the script.
  QString agent_state_path() const;
  // Beside the record: the lock that the window and the agent take for every
  // read-modify-write of the record and the agent script, and the one a run holds for its
  // whole length so that two runs never overlap (named after the runner that took it
  // first, so that versions on either side of the change share it). Both are flock(2).
  QString agent_state_lock_path() const;
  QString agent_run_lock_path() const;
  // Beside the record: the sources the running watcher could not open, one a line.
  QString watcher_state_path() const;
  // What the service manager starts: the agent executable beside the app's own.
  QString agent_executable_in_bundle(const QString& bundle_folder) const;

  // The watcher that starts a run when the addresses change, beside the agent; empty on
  // macOS, where the agent keeps its interval only.
  QString watcher_executable_in_bundle(const QString& bundle_folder) const;
  // Whether the agent also runs when an address changes, the machine wakes or the router
  // announces a new address (Linux: the watcher), besides its interval.
  bool watches_address_changes() const { return os_ == Os::Linux; }

  static QString agent_label() { return QStringLiteral("de.velmora.quorbit"); }
  // The agent description files as the service manager knows them.
  static QString agent_plist_name() { return QStringLiteral("de.velmora.quorbit.plist"); }
  static QString agent_service_name() { return QStringLiteral("de.velmora.quorbit.service"); }
  static QString agent_timer_name() { return QStringLiteral("de.velmora.quorbit.timer"); }
  static QString watcher_service_name() {
    return QStringLiteral("de.velmora.quorbit-watcher.service");
  }
  // The folder the installed agent description files go to, with a trailing separator.
  QString agent_folder(const QString& home) const;
  QStringList installed_agent_files(const QString& home) const;

  // Bundle layout: the resource folder of a bundle and the bundle an executable sits in.
  QString resource_path(const QString& bundle_folder) const;
  QString bundle_from_executable_folder(const QString& executable_folder) const;
  QString executable_in_bundle(const QString& bundle_folder) const;

  // Whether the system's secret stores answer on the session bus (the Secret Service and
  // KWallet on Linux); the macOS keychain needs no bus.
  bool secret_store_on_session_bus() const;

  // Move to Applications.
  QString applications_folder() const;  // with a trailing separator
  bool move_may_need_privileges() const;
  // Program and arguments that start the moved copy.
  QString relaunch_program(const QString& destination) const;
  QStringList relaunch_arguments(const QString& destination) const;

  // The preferred fixed-width font family of the tools window.
  static QString fixed_font_family() { return QStringLiteral("Menlo"); }

 private:
  HostProfile(Os os, Environment environment);
  QString config_home() const;
  QString state_home() const;

  // "-" and the record's id, or nothing for the first record.
  QString record_suffix() const;

  Os os_;
  Environment environment_;
  QString record_;
};
