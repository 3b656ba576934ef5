#pragma once
#include "services/sqlite_db.h"
#include <QObject>
#include <QPointer>
#include <functional>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace zolt {

// The client name field's suggestions: while a name is typed in the dialog's own field, a
// floating list under it proposes the known clients whose name or telephone contains the text;
// choosing one shows "name — telephone" in the field and hands the whole record to the dialog,
// which fills its own fields. The typed text stays the field's: nothing else is kept here.
class HotelClientAutocomplete : public QObject {
    Q_OBJECT
public:
    using Choix = std::function<void(const QVariantMap&)>;
    HotelClientAutocomplete(QLineEdit* champ, Lignes connus, Choix choisi);

    // The list shown now (none while the field is empty); its rows hold the records in Qt::UserRole.
    QListWidget* liste() const;
    bool listeVisible() const;
    void choisir(int rang);

protected:
    bool eventFilter(QObject* objet, QEvent* e) override;

private:
    void actualiser(const QString& texte);
    void placer();
    void fermer();

    QLineEdit* _champ;
    Lignes _connus;
    Choix _choisi;
    QPointer<QListWidget> _liste;
    bool _enChoix = false;
};
}
