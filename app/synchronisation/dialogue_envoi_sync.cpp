/*
 * Starts an upload and follows it in a dialog with one row per table of the user's sector. The
 * launch is put off to the event loop. From then on, each status change from the upload service
 * goes through surStatut, which sets the two flags _demarre and _termine, and then redessiner,
 * which rebuilds the whole display from the service's current status. The dialog holds no progress
 * of its own, so closing it does not touch the upload, except through "Annuler", which asks the
 * service to stop. The coroutine at the end wraps opening, waiting and deletion.
 */
#include "synchronisation/dialogue_envoi_sync.h"
#include "services/auto_sync_service.h"
#include "services/preferences_service.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
struct Apparence {
    QStyle::StandardPixmap icone;
    QColor couleur;
};

Apparence apparence(DialogueEnvoiSync::Etat e)
{
    switch (e) {
    case DialogueEnvoiSync::Etat::Attente: return {QStyle::SP_BrowserReload, QColor("#9e9e9e")};
    case DialogueEnvoiSync::Etat::Annule: return {QStyle::SP_DialogCancelButton, QColor("#607d8b")};
    case DialogueEnvoiSync::Etat::Echec: return {QStyle::SP_MessageBoxCritical, QColor("#c62828")};
    case DialogueEnvoiSync::Etat::Rejete: return {QStyle::SP_MessageBoxWarning, QColor("#ef6c00")};
    case DialogueEnvoiSync::Etat::RienAEnvoyer: return {QStyle::SP_DialogApplyButton, QColor("#2e7d32")};
    case DialogueEnvoiSync::Etat::Envoye: return {QStyle::SP_DialogOkButton, QColor("#2e7d32")};
    }
    return {QStyle::SP_BrowserReload, QColor("#9e9e9e")};
}
}

// Reads the state from the summary text, so it depends on that exact wording. The order matters:
// "Erreur : lot rejeté" gives Echec because the prefix is tested before the word, while "3
// rejetés" gives Rejete. Text that matches nothing counts as Envoye, so a new kind of failure text
// needs its own test here.
DialogueEnvoiSync::Etat DialogueEnvoiSync::etatDe(const std::optional<QString>& resume)
{
    if (!resume) return Etat::Attente;
    if (*resume == QStringLiteral("Annulé")) return Etat::Annule;
    if (resume->startsWith(QLatin1String("Erreur"))) return Etat::Echec;
    if (resume->contains(QStringLiteral("rejeté"))) return Etat::Rejete;
    if (*resume == QStringLiteral("À jour")) return Etat::RienAEnvoyer;
    return Etat::Envoye;
}

DialogueEnvoiSync::DialogueEnvoiSync(QWidget* parent, Lanceur lanceur) : QDialog(parent), _lanceur(std::move(lanceur))
{
    setObjectName(QStringLiteral("DialogueEnvoiSync"));
    setWindowTitle(QStringLiteral("Envoi des données en ligne"));
    setModal(true);
    auto* l = new QVBoxLayout(this);
    auto* titre = new QLabel(QStringLiteral("Envoi des données en ligne"), this);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    _barre = new QProgressBar(this);
    _barre->setObjectName(QStringLiteral("progressionEnvoi"));
    _barre->setAccessibleName(QStringLiteral("Progression de l'envoi"));
    _barre->setTextVisible(false);
    l->addWidget(_barre);
    _legende = new QLabel(this);
    _legende->setObjectName(QStringLiteral("legendeEnvoi"));
    l->addWidget(_legende);
    _lignes = new QListWidget(this);
    _lignes->setObjectName(QStringLiteral("tablesEnvoi"));
    _lignes->setAccessibleName(QStringLiteral("Tables envoyées"));
    _lignes->setFixedWidth(380);
    _lignes->setMinimumHeight(320);
    _lignes->setContextMenuPolicy(Qt::CustomContextMenu);
    // Relaunching works on the current row, and the button's enabled state already says whether
    // that row can be sent again, so the menu follows the button.
    connect(_lignes, &QListWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        auto* item = _lignes->itemAt(p);
        if (!item || !_relancer->isEnabled()) return;
        QMenu m(this);
        m.addAction(QStringLiteral("Relancer"), this, [this] { relancerSelection(); });
        m.exec(_lignes->viewport()->mapToGlobal(p));
    });
    // Whether "Relancer" is enabled depends on the selected row, so a new selection has to redraw.
    connect(_lignes, &QListWidget::currentRowChanged, this, [this] { redessiner(); });
    l->addWidget(_lignes, 1);
    auto* bas = new QHBoxLayout;
    _relancer = new QPushButton(QStringLiteral("Relancer"), this);
    _relancer->setObjectName(QStringLiteral("relancerTable"));
    _relancer->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    connect(_relancer, &QPushButton::clicked, this, [this] { relancerSelection(); });
    bas->addWidget(_relancer);
    bas->addStretch();
    _annuler = new QPushButton(QStringLiteral("Annuler"), this);
    _annuler->setObjectName(QStringLiteral("annulerEnvoi"));
    _annuler->setStyleSheet(QStringLiteral("color:#c62828;"));
    // Closes at once, without waiting for the pass to stop.
    connect(_annuler, &QPushButton::clicked, this, [this] {
        AutoSyncService::instance().demanderArret();
        accept();
    });
    _reduire = new QPushButton(QStringLiteral("Réduire"), this);
    _reduire->setObjectName(QStringLiteral("reduireEnvoi"));
    connect(_reduire, &QPushButton::clicked, this, &QDialog::accept);
    _fermer = new QPushButton(QStringLiteral("Fermer"), this);
    _fermer->setObjectName(QStringLiteral("fermerEnvoi"));
    connect(_fermer, &QPushButton::clicked, this, &QDialog::accept);
    bas->addWidget(_annuler);
    bas->addWidget(_reduire);
    bas->addWidget(_fermer);
    l->addLayout(bas);

    connect(&AutoSyncService::instance(), &AutoSyncService::statusChange, this, &DialogueEnvoiSync::surStatut);
    _quatreSecondes.setSingleShot(true);
    // When no running status has come within four seconds of the launch, the dialog counts as
    // finished; otherwise it would stay on "Préparation…" with no "Fermer" button.
    connect(&_quatreSecondes, &QTimer::timeout, this, [this] {
        if (!_demarre) {
            _termine = true;
            redessiner();
        }
    });
    QString secteur;
    try {
        secteur = prefs().texte(QStringLiteral("secteur"));
    } catch (...) {
    }
    _tables = SyncRegistry::pourSecteur(secteur);
    redessiner();
    // Runs once control is back in the event loop, after the constructor and with statusChange
    // already connected, so the first statuses are not missed.
    QTimer::singleShot(0, this, [this] {
        if (_lanceur)
            _lanceur();
        else
            AutoSyncService::instance().syncNow(true, true);
        _quatreSecondes.start(4000);
    });
}

// An idle status before the first running one is not taken for the end. _termine never goes back
// to false, so relaunching one table keeps the finished layout.
void DialogueEnvoiSync::surStatut(const SyncStatus& s)
{
    if (s.running) _demarre = true;
    if (_demarre && !s.running) _termine = true;
    redessiner();
}

void DialogueEnvoiSync::relancerSelection()
{
    const int i = _lignes->currentRow();
    // Row i shows _tables[i], since redessiner adds the rows in that order; -1 means no selection.
    if (i < 0 || i >= _tables.size()) return;
    AutoSyncService::instance().relancerTable(_tables[i]);
}

void DialogueEnvoiSync::redessiner()
{
    const SyncStatus& s = AutoSyncService::instance().status();
    const int faits = int(s.resumeParTable.size());
    const int n = int(_tables.size());
    if (_termine) {
        _barre->setRange(0, 1);
        _barre->setValue(1);
        _legende->setText(QStringLiteral("Terminé (%1/%2 étapes)").arg(faits).arg(n));
    } else {
        if (n == 0) {
            // A 0 to 0 range makes Qt show a busy bar with no percentage.
            _barre->setRange(0, 0);
        } else {
            _barre->setRange(0, n);
            // The service may hold summaries for tables outside this list, so the count is capped:
            // 14 summaries for 12 tables fill the bar at 12.
            _barre->setValue(std::min(faits, n));
        }
        _legende->setText(!s.tableEnCours ? QStringLiteral("Préparation…")
                                          : QStringLiteral("En cours : %1  (%2/%3)").arg(*s.tableEnCours).arg(faits).arg(n));
    }
    // Read before clear(), which loses the current row.
    const int courant = _lignes->currentRow();
    // Without this, clear() and setCurrentRow() would emit currentRowChanged and call this method
    // again from within itself.
    QSignalBlocker bloque(_lignes);
    _lignes->clear();
    bool relancableSelection = false;
    for (int i = 0; i < n; ++i) {
        const SyncSpec& spec = _tables[i];
        const std::optional<QString> resume = s.resumeParTable.contains(spec.label) ? std::optional(s.resumeParTable.value(spec.label)) : std::nullopt;
        const Etat e = etatDe(resume);
        const Apparence a = apparence(e);
        const bool enCours = s.running && s.tableEnCours == spec.label;
        auto* item = new QListWidgetItem(style()->standardIcon(enCours ? QStyle::SP_BrowserReload : a.icone),
                                         spec.label + (resume ? QStringLiteral(" — ") + *resume : QString()), _lignes);
        item->setForeground(a.couleur);
        item->setToolTip(resume.value_or(spec.label));
        if (i == courant) relancableSelection = relancable(e);
    }
    _lignes->setCurrentRow(courant);
    _annuler->setVisible(!_termine);
    _reduire->setVisible(!_termine);
    _fermer->setVisible(_termine);
    _relancer->setVisible(_termine);
    _relancer->setEnabled(_termine && !s.running && relancableSelection);
}

// open() returns at once, and the coroutine resumes on finished, which is also emitted when Escape
// closes the dialog. deleteLater() leaves the dialog alive until that signal's handling is over.
QCoro::Task<> montrerDialogueEnvoiSync(QWidget* contexte, DialogueEnvoiSync::Lanceur lanceur)
{
    auto* d = new DialogueEnvoiSync(contexte, std::move(lanceur));
    d->open();
    co_await qCoro(d, &QDialog::finished);
    d->deleteLater();
}
}
