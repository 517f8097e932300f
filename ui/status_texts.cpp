#include "ui/status_texts.h"

#include <QWidget>

#include "platform/localized.h"

QString dns_checking_text() { return Quorbit::tr("Checking the DNS record…"); }

QString agent_checking_text() { return Quorbit::tr("Checking the background agent…"); }

QString dns_light_text(Light light, const QString& public_address) {
  if (light == Light::Red)
    return Quorbit::tr("The record does not point at this machine's address");
  if (public_address.trimmed().isEmpty())
    return Quorbit::tr("The record points at this machine's address");
  return Quorbit::tr("The record points at %1").arg(public_address.trimmed());
}

QString agent_light_text(Light light) {
  return light == Light::Green ? Quorbit::tr("The background agent is loaded")
                               : Quorbit::tr("The background agent is not loaded");
}

void describe_light(QWidget* light, const QString& text) {
  if (!light) return;
  light->setToolTip(text);
  light->setAccessibleDescription(text);
}
