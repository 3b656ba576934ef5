#pragma once
#include "components/ecran_module.h"
#include "fichiers/fichiers_pdf.h"
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

namespace zolt {

// The PDFs the program saved in its reports folder, newest first, with a search by name; each
// opens in the reader, can be shared, or deleted after a question. Writes nothing else.
class MesFichiers : public EcranModule {
    Q_OBJECT
public:
    explicit MesFichiers(QWidget* parent = nullptr);
    bool chargement() const { return _chargement; }
    const QList<EntreeFichier>& affiches() const { return _affiches; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void garnirVisibles();
    QCoro::Task<> _refreshFiles();
    void _filterFiles();
    void afficher();
    QCoro::Task<> _confirmDelete(EntreeFichier entree);
    void _shareFile(const EntreeFichier& entree);
    void ouvrir(const EntreeFichier& entree);
    QWidget* carte(const EntreeFichier& entree);

    bool _chargement = false;
    quint64 _chargements = 0;
    int _hauteurCarte = 0;
    QString _erreur;
    QList<EntreeFichier> _tous;
    QList<EntreeFichier> _affiches;
    QLineEdit* _recherche;
    QStackedWidget* _pages;
    QLabel* _texteErreur;
    QLabel* _texteVide;
    QListWidget* _liste;
};
}
