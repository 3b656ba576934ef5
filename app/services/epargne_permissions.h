#pragma once
#include <QList>
#include <QString>

namespace zolt {

// One right of the card-savings users: what it lets the user do or see.
struct PermEpargneDef {
    QString key;
    QString label;
    QString defaut;   // "oui" or "non"
    QString aide;     // shown under the switch; may be empty
};

// The card-savings rights, in the order the users form shows them.
class EpargnePermissions {
public:
    static const QList<PermEpargneDef>& table();
    // The default of the right ("oui" or "non"); "oui" for a key that is not a card-savings right.
    static QString defautDe(const QString& key);
};
}
