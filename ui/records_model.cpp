// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/records_model.h"

#include <QColor>
#include <QLocale>

#include "platform/localized.h"
#include "providers/provider.h"

namespace {

QString held_text(const RecordStatus& status) {
  if (!status.state) return QString();
  QStringList held;
  for (const QString& address : {status.state->accepted_address, status.state->accepted_ipv6})
    if (!address.isEmpty()) held << address;
  return held.join(QStringLiteral(", "));
}

QString change_text(const RecordStatus& status) {
  if (!status.state || !status.state->accepted_time.isValid()) return QString();
  return QLocale().toString(status.state->accepted_time.toLocalTime(), QLocale::ShortFormat);
}

}  // namespace

QString verdict_words(const QString& verdict) {
  if (verdict == QLatin1String("current")) return Quorbit::tr("current");
  if (verdict == QLatin1String("refused")) return Quorbit::tr("refused");
  if (verdict == QLatin1String("waiting")) return Quorbit::tr("waiting");
  if (verdict == QLatin1String("no address")) return Quorbit::tr("no address");
  if (verdict == QLatin1String("no answer")) return Quorbit::tr("no answer");
  if (verdict == QLatin1String("not updated yet")) return Quorbit::tr("not updated yet");
  if (verdict == QLatin1String("switched off")) return Quorbit::tr("switched off");
  if (verdict == QLatin1String("update line unusable")) return Quorbit::tr("update line unusable");
  return verdict;
}

QColor verdict_colour(const QString& verdict) {
  if (verdict == QLatin1String("current")) return QColor(0x2e, 0xa0, 0x43);
  if (verdict == QLatin1String("waiting")) return QColor(0xd9, 0x8e, 0x04);
  if (verdict == QLatin1String("not updated yet") || verdict == QLatin1String("switched off"))
    return QColor(0x8c, 0x8c, 0x8c);
  return QColor(0xd1, 0x24, 0x2f);
}

QString record_title(const Record& record) {
  return record.hostname.isEmpty() ? Quorbit::tr("New record") : record.hostname;
}

void RecordsModel::set_statuses(QList<RecordStatus> statuses) {
  if (statuses.size() == statuses_.size()) {
    statuses_ = std::move(statuses);
    if (!statuses_.isEmpty())
      emit dataChanged(index(0, 0), index(int(statuses_.size()) - 1, ColumnCount - 1));
    return;
  }
  // Rows come and go one at a time: at the end (added) or anywhere (removed).
  if (statuses.size() > statuses_.size()) {
    beginInsertRows(QModelIndex(), int(statuses_.size()), int(statuses.size()) - 1);
    statuses_ = std::move(statuses);
    endInsertRows();
    return;
  }
  beginResetModel();
  statuses_ = std::move(statuses);
  endResetModel();
}

int RecordsModel::row_of(const QString& id) const {
  for (int row = 0; row < statuses_.size(); ++row)
    if (statuses_[row].record.id == id) return row;
  return -1;
}

QString RecordsModel::id_at(int row) const {
  return row >= 0 && row < statuses_.size() ? statuses_[row].record.id : QString();
}

int RecordsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(statuses_.size());
}

int RecordsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant RecordsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= statuses_.size()) return {};
  const RecordStatus& status = statuses_[index.row()];
  const Record& record = status.record;
  if (role == Qt::DecorationRole && index.column() == State) return verdict_colour(status.verdict);
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)
    return {};
  switch (Column(index.column())) {
    case Name:
      return record_title(record);
    case Provider:
      return find_provider(record.provider) ? record.provider : QStringLiteral("–");
    case Addresses:
      if (record.family != AddressFamily::IPv4 &&
          record.ipv6_source == Ipv6Source::PrefixAndIdentifier)
        return Quorbit::tr("%1, device %2")
            .arg(family_title(record.family), record.interface_identifier);
      return family_title(record.family);
    case State:
      return verdict_words(status.verdict);
    case AddressHeld: {
      const QString held = held_text(status);
      return held.isEmpty() ? QStringLiteral("–") : held;
    }
    case LastChange: {
      const QString changed = change_text(status);
      return changed.isEmpty() ? QStringLiteral("–") : changed;
    }
    case ColumnCount:
      break;
  }
  return {};
}

QVariant RecordsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (Column(section)) {
    case Name:
      return Quorbit::tr("Name");
    case Provider:
      return Quorbit::tr("Provider");
    case Addresses:
      return Quorbit::tr("Addresses");
    case State:
      return Quorbit::tr("DNS record");
    case AddressHeld:
      return Quorbit::tr("Address held");
    case LastChange:
      return Quorbit::tr("Last change");
    case ColumnCount:
      break;
  }
  return {};
}
