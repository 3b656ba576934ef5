#include "profil/dialogue_import_periode.h"
#include "components/icone.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
const QColor vert(0x2e, 0x7d, 0x32);
const QColor orange(0xef, 0x6c, 0x00);
const QColor rouge(0xc6, 0x28, 0x28);

QProgressBar* rouage(QWidget* parent)
{
    // A small bar with no range turns on its own: the spinning mark.
    auto* r = new QProgressBar(parent);
    r->setRange(0, 0);
    r->setTextVisible(false);
    r->setFixedSize(18, 18);
    return r;
}
}

ImportProgressDialog::ImportProgressDialog(std::vector<EtapeImport> etapes, ContexteImport contexte, QWidget* parent)
    : QDialog(parent), _etapes(std::move(etapes)), _contexte(std::move(contexte))
{
    setObjectName(QStringLiteral("ImportProgressDialog"));
    setWindowTitle(QStringLiteral("Import des données"));
    setModal(true);
    auto* l = new QVBoxLayout(this);
    auto* haut = new QHBoxLayout;
    _rouage = rouage(this);
    _rouage->setObjectName(QStringLiteral("rouageImport"));
    _rouage->setAccessibleName(QStringLiteral("Import en cours"));
    haut->addWidget(_rouage);
    _marque = new QLabel(this);
    _marque->setObjectName(QStringLiteral("marqueImport"));
    haut->addWidget(_marque);
    _titre = new QLabel(this);
    _titre->setObjectName(QStringLiteral("titreImport"));
    _titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    haut->addWidget(_titre, 1);
    l->addLayout(haut);

    auto* corps = new QWidget(this);
    corps->setFixedWidth(320);
    auto* c = new QVBoxLayout(corps);
    c->setContentsMargins(0, 0, 0, 0);
    _barre = new QProgressBar(corps);
    _barre->setObjectName(QStringLiteral("barreImport"));
    _barre->setAccessibleName(QStringLiteral("Progression de l'import"));
    _barre->setTextVisible(false);
    _barre->setRange(0, 1000);
    c->addWidget(_barre);
    _compte = new QLabel(corps);
    _compte->setObjectName(QStringLiteral("compteImport"));
    c->addWidget(_compte);
    _enCours = new QLabel(corps);
    _enCours->setObjectName(QStringLiteral("enCoursImport"));
    _enCours->setWordWrap(true);
    c->addWidget(_enCours);
    auto* defilement = new QScrollArea(corps);
    defilement->setObjectName(QStringLiteral("resultatsImport"));
    defilement->setFixedHeight(180);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    _liste = new QWidget(defilement);
    _lignes = new QVBoxLayout(_liste);
    _lignes->setContentsMargins(0, 0, 0, 0);
    _lignes->addStretch();
    defilement->setWidget(_liste);
    c->addWidget(defilement);
    _note = new QLabel(corps);
    _note->setObjectName(QStringLiteral("noteImport"));
    _note->setWordWrap(true);
    _note->setStyleSheet(QStringLiteral("color:%1;").arg(orange.name()));
    c->addWidget(_note);
    l->addWidget(corps);

    _bouton = new QPushButton(this);
    _bouton->setObjectName(QStringLiteral("boutonImport"));
    _bouton->setAutoDefault(false);
    connect(_bouton, &QPushButton::clicked, this, [this] {
        if (!_etat.termine)
            annuler();
        else if (!_etat.relance)
            accept();
    });
    l->addWidget(_bouton, 0, Qt::AlignRight);
    redessiner();
}

void ImportProgressDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The steps start once the dialog is shown: a run stops as soon as it is no longer shown.
    if (_lance) return;
    _lance = true;
    _runSteps();
}

void ImportProgressDialog::annuler()
{
    // The step under way completes in the background; no later step starts.
    _etat.annule = true;
    redessiner();
    done(QDialog::Rejected);
}

// A click outside or Escape closes nothing while the run goes on; once it is over Escape is
// "Fermer".
void ImportProgressDialog::reject()
{
    if (_etat.termine && !_etat.relance) QDialog::reject();
}

QCoro::Task<> ImportProgressDialog::_runSteps()
{
    QPointer<ImportProgressDialog> moi(this);
    const std::shared_ptr<void> tour = co_await DashboardImportService::prendreTour();
    if (!moi || !isVisible() || _etat.annule) co_return;
    const ContexteImport contexte = _contexte;
    for (int i = 0; i < int(_etapes.size()); ++i) {
        if (_etat.annule) {
            for (int j = i; j < int(_etapes.size()); ++j) _etat.resultats.push_back({_etapes[size_t(j)].libelle, false, QStringLiteral("Annulé")});
            break;
        }
        _etat.courant = i;
        redessiner();
        const EtapeImport etape = _etapes[size_t(i)];
        const ResultatEtape r = co_await DashboardImportService::executer(etape, contexte);
        if (!moi || !isVisible()) co_return;
        _etat.resultats.push_back(r);
        if (!r.ok) _etat.echecs = true;
        redessiner();
    }
    _etat.termine = true;
    redessiner();
}

QCoro::Task<> ImportProgressDialog::_relancerEtape(int index)
{
    if (_etat.relance || index < 0 || index >= int(_etapes.size())) co_return;
    QPointer<ImportProgressDialog> moi(this);
    _etat.relance = index;
    redessiner();
    const ContexteImport contexte = _contexte;
    const EtapeImport etape = _etapes[size_t(index)];
    const int dernier = int(_etapes.size()) - 1;
    const EtapeImport recalage = _etapes[size_t(dernier)];
    const std::shared_ptr<void> tour = co_await DashboardImportService::prendreTour();
    if (!moi) co_return;
    const ResultatEtape r = co_await DashboardImportService::executer(etape, contexte);
    if (!moi) co_return;
    std::optional<ResultatEtape> rDernier;
    // What was imported again changes the stock: its opening balances are rebuilt after it.
    if (r.ok && index != dernier && int(_etat.resultats.size()) > dernier) {
        const ResultatEtape rd = co_await DashboardImportService::executer(recalage, contexte);
        if (!moi) co_return;
        rDernier = rd;
    }
    if (!isVisible()) co_return;
    _etat.resultats[size_t(index)] = r;
    if (rDernier) _etat.resultats[size_t(dernier)] = *rDernier;
    _etat.relance.reset();
    _etat.echecs = std::any_of(_etat.resultats.begin(), _etat.resultats.end(), [](const ResultatEtape& x) { return !x.ok; });
    redessiner();
}

QWidget* ImportProgressDialog::ligneResultat(int index)
{
    const ResultatEtape& r = _etat.resultats[size_t(index)];
    auto* ligne = new QWidget(_liste);
    ligne->setObjectName(QStringLiteral("etape_%1").arg(index));
    auto* v = new QVBoxLayout(ligne);
    v->setContentsMargins(0, 2, 0, 2);
    auto* h = new QHBoxLayout;
    if (_etat.relance == index) {
        h->addWidget(rouage(ligne));
    } else {
        QLabel* marque = etiquetteIcone(r.ok ? QStringLiteral("check_circle") : QStringLiteral("cancel"), 18, r.ok ? vert : rouge, ligne);
        marque->setObjectName(QStringLiteral("marqueEtape"));
        h->addWidget(marque);
    }
    auto* libelle = new QLabel(r.libelle, ligne);
    libelle->setObjectName(QStringLiteral("libelleEtape"));
    if (!r.ok) libelle->setStyleSheet(QStringLiteral("color:%1;").arg(rouge.name()));
    h->addWidget(libelle, 1);
    if (!r.ok && _etat.termine && _etat.relance != index) {
        auto* reessayer = new QPushButton(QStringLiteral("Réessayer"), ligne);
        reessayer->setObjectName(QStringLiteral("reessayer_%1").arg(index));
        reessayer->setAccessibleName(QStringLiteral("Réessayer ") + r.libelle);
        reessayer->setAutoDefault(false);
        poserIcone(reessayer, QStringLiteral("refresh"));
        reessayer->setEnabled(!_etat.relance);
        connect(reessayer, &QPushButton::clicked, this, [this, index] { _relancerEtape(index); });
        h->addWidget(reessayer);
    }
    v->addLayout(h);
    if (!r.ok && !r.message.isEmpty()) {
        auto* message = new QLabel(ligne);
        message->setObjectName(QStringLiteral("messageEtape"));
        message->setToolTip(r.message);
        message->setStyleSheet(QStringLiteral("color:#e57373;font-size:11px;"));
        message->setWordWrap(true);
        // At most two lines, cut with an ellipsis.
        const QFontMetrics fm(message->font());
        QString texte = fm.elidedText(r.message, Qt::ElideRight, 2 * 290);
        message->setText(texte);
        message->setMaximumHeight(2 * fm.lineSpacing() + 2);
        v->addWidget(message);
    }
    return ligne;
}

void ImportProgressDialog::redessiner()
{
    const int total = int(_etapes.size());
    const int faits = int(_etat.resultats.size());
    _rouage->setVisible(!_etat.termine);
    _marque->setVisible(_etat.termine);
    if (_etat.termine)
        poserIcone(_marque, _etat.echecs ? QStringLiteral("warning") : QStringLiteral("check_circle"), 22, _etat.echecs ? orange : vert);
    if (!_etat.termine)
        _titre->setText(_etat.annule ? QStringLiteral("Annulation…") : QStringLiteral("Import en cours..."));
    else
        _titre->setText(_etat.annule ? QStringLiteral("Import annulé") : QStringLiteral("Import terminé"));
    _barre->setValue(total == 0 ? 0 : faits * 1000 / total);
    _barre->setStyleSheet(QStringLiteral("QProgressBar::chunk{background:%1;}").arg(_etat.echecs ? orange.name() : QStringLiteral("#002060")));
    _barre->setProperty("couleur", _etat.echecs ? orange.name() : QStringLiteral("#002060"));
    _compte->setText(QStringLiteral("%1 / %2 étapes").arg(faits).arg(total));
    _enCours->setVisible(!_etat.termine && _etat.courant < total);
    if (_etat.courant < total) _enCours->setText(QStringLiteral("En cours : ") + _etapes[size_t(_etat.courant)].libelle);
    while (_lignes->count() > 1) {
        QLayoutItem* item = _lignes->takeAt(0);
        if (QWidget* w = item->widget()) {
            // Out of the tree at once (a click may be under way inside it), freed later.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    for (int i = 0; i < faits; ++i) _lignes->insertWidget(i, ligneResultat(i));
    const bool note = _etat.termine && _etat.echecs;
    _note->setVisible(note);
    _note->setText(_etat.annule ? QStringLiteral("Import annulé. Relancez les étapes voulues avec « Réessayer ».")
                                : QStringLiteral("Certaines étapes ont échoué. Utilisez « Réessayer » sur chacune, ou vérifiez votre connexion."));
    _bouton->setText(_etat.termine ? QStringLiteral("Fermer") : QStringLiteral("Annuler"));
    _bouton->setStyleSheet(_etat.termine ? QString() : QStringLiteral("color:%1;").arg(rouge.name()));
    _bouton->setEnabled(!_etat.termine || !_etat.relance);
    // The note and the current step come and go: the dialog follows their height.
    adjustSize();
}

QCoro::Task<bool> importAll(QWidget* contexte, QDateTime debut, QDateTime fin, QString secteur)
{
    const ContexteImport c = DashboardImportService::contexte(debut.date(), fin.date());
    std::vector<EtapeImport> etapes = DashboardImportService::_buildSteps(secteur);
    QPointer<ImportProgressDialog> d = new ImportProgressDialog(std::move(etapes), c, contexte);
    d->open();
    co_await qCoro(d.data(), &QDialog::finished);
    if (!d) co_return false;
    const bool reussi = d->reussi();
    d->deleteLater();
    co_return reussi;
}
}
