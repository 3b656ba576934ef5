#pragma once
#include "banque_cooperative/membre_form_sheet.h"
#include "services/sqlite_db.h"
#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

namespace zolt {

// The cooperative's members of the branch, newest first: searched by name or telephone, opened
// on their accounts, corrected, hidden on this device, and downloaded with their savings
// accounts from the server ("Actualiser").
class MembresCoopecScreen : public QWidget {
    Q_OBJECT
public:
    explicit MembresCoopecScreen(QWidget* parent = nullptr);

    QCoro::Task<> _loadSession();
    // Starts a new query; the list shows the last one started.
    void _loadMembres();
    QCoro::Task<> _confirmDelete(qint64 id, QString nom);
    QCoro::Task<> _softDeleteMember(qint64 id);
    void _showMemberForm(const QVariantMap& membre);
    QCoro::Task<> recevoirMembresEpargne();

    // For readers and tests.
    const Lignes& lignes() const { return _lignes; }
    bool occupe() const { return _occupe > 0; }

protected:
    void keyPressEvent(class QKeyEvent* e) override;

private:
    void afficher(const QString& erreur = {});
    QVariantMap ligneChoisie() const;

    QString _idm, _idsuc, _recherche;
    Lignes _lignes;
    int _generation = 0;
    int _occupe = 0;
    QLineEdit* _champRecherche;
    QStackedWidget* _pile;
    QLabel* _texteVide;
    QListWidget* _liste;
};

}
