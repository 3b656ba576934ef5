#include "epargne_carte/archives_epargne_carte.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "epargne_carte/epargne_carte_service.h"
#include "epargne_carte/membres_epargne_carte_screen.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using namespace epargne_carte;

ArchivesEpargneCarteSheet::ArchivesEpargneCarteSheet(MembresEpargneCarteScreen* ecran)
    : FeuilleBas(ecran, 0.85, QStringLiteral("ArchivesEpargneCarteSheet")), _ecran(ecran)
{
    auto* l = enteteFeuille(panneau(), QString());
    _titre = panneau()->findChild<QLabel*>(QStringLiteral("titreFeuille"));
    auto* ligne = new QHBoxLayout;
    _recherche = new QLineEdit(panneau());
    _recherche->setObjectName(QStringLiteral("rechercheArchives"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher un membre ou un n° de carte"));
    _recherche->setAccessibleName(_recherche->placeholderText());
    _recherche->addAction(icone(QStringLiteral("search"), bleu), QLineEdit::LeadingPosition);
    connect(_recherche, &QLineEdit::returnPressed, this, [this] { charger(); });
    ligne->addWidget(_recherche, 1);
    auto* fleche = new QToolButton(panneau());
    fleche->setObjectName(QStringLiteral("lancerRechercheArchives"));
    fleche->setAccessibleName(QStringLiteral("Rechercher"));
    fleche->setToolTip(QStringLiteral("Rechercher"));
    poserIcone(fleche, QStringLiteral("arrow_forward"), bleu);
    connect(fleche, &QToolButton::clicked, this, [this] { charger(); });
    ligne->addWidget(fleche);
    l->addLayout(ligne);
    auto* periode = new QHBoxLayout;
    _boutonPeriode = new QPushButton(panneau());
    _boutonPeriode->setObjectName(QStringLiteral("periodeRetrait"));
    poserIcone(_boutonPeriode, QStringLiteral("date_range"), bleu);
    connect(_boutonPeriode, &QPushButton::clicked, this, [this] { choisirPeriode(); });
    periode->addWidget(_boutonPeriode, 1);
    _effacer = new QPushButton(QStringLiteral("Effacer"), panneau());
    _effacer->setObjectName(QStringLiteral("effacerPeriode"));
    _effacer->setAccessibleName(QStringLiteral("Effacer la période"));
    _effacer->setToolTip(QStringLiteral("Effacer la période"));
    poserIcone(_effacer, QStringLiteral("clear"), QColor(0xC6, 0x28, 0x28));
    connect(_effacer, &QPushButton::clicked, this, [this] { setPeriode(std::nullopt); });
    periode->addWidget(_effacer);
    l->addLayout(periode);
    _liste = new QListWidget(panneau());
    _liste->setObjectName(QStringLiteral("listeArchives"));
    _liste->setAccessibleName(QStringLiteral("Cartes archivées"));
    l->addWidget(_liste, 1);
    // The selected card's PDF, outside the list so that every user reaches it.
    auto* pdf = new QPushButton(QStringLiteral("Générer le PDF"), panneau());
    pdf->setObjectName(QStringLiteral("pdfArchive"));
    pdf->setAccessibleName(QStringLiteral("Générer le PDF"));
    poserIcone(pdf, QStringLiteral("picture_as_pdf"), bleu);
    connect(pdf, &QPushButton::clicked, this, [this] {
        const int i = _liste->currentRow();
        if (i >= 0 && i < _cartes.size() && _ecran) _ecran->_genCarnetArchive(_cartes[i]);
    });
    l->addWidget(pdf, 0, Qt::AlignRight);
    afficher();
    QTimer::singleShot(0, this, [moi = QPointer<ArchivesEpargneCarteSheet>(this)] {
        if (moi) moi->charger();
    });
}

void ArchivesEpargneCarteSheet::setPeriode(std::optional<QPair<QDate, QDate>> periode)
{
    _periode = periode;
    charger();
}

QCoro::Task<> ArchivesEpargneCarteSheet::choisirPeriode()
{
    QPointer<ArchivesEpargneCarteSheet> moi(this);
    QPointer<MembresEpargneCarteScreen> ecran = _ecran;
    if (!ecran) co_return;
    const auto p = co_await ecran->_pickPeriode();
    if (!moi || !p) co_return;
    setPeriode(p);
}

QCoro::Task<> ArchivesEpargneCarteSheet::charger()
{
    QPointer<ArchivesEpargneCarteSheet> moi(this);
    QPointer<MembresEpargneCarteScreen> ecran = _ecran;
    ++_chargement;
    ++_enCours;
    afficher();
    const QString du = _periode ? _periode->first.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    const QString au = _periode ? _periode->second.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    auto& service = EpargneCarteService::instance();
    try {
        const Lignes l = co_await service.getCartesArchivees(du, au, _recherche->text().trimmed());
        if (moi) _cartes = l;
    } catch (const std::exception& e) {
        message(ecran, QStringLiteral("Erreur : ") + texteErreurEpargneCarte(e), BarreMessage::rouge());
    }
    --_enCours;
    if (!moi) co_return;
    --_chargement;
    _demarre = true;
    afficher();
}

void ArchivesEpargneCarteSheet::afficher()
{
    _titre->setText(chargement() ? QStringLiteral("Cartes archivées") : QStringLiteral("Cartes archivées (%1)").arg(_cartes.size()));
    _boutonPeriode->setText(_periode ? QStringLiteral("Période du retrait : ") + _periode->first.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" → ") +
                                           _periode->second.toString(QStringLiteral("yyyy-MM-dd"))
                                     : QStringLiteral("Période du retrait : toutes"));
    _boutonPeriode->setAccessibleName(_boutonPeriode->text());
    _effacer->setVisible(_periode.has_value());
    _liste->clear();
    for (const auto& c : _cartes) {
        const QString membre = s(c.value("membre")).isEmpty() ? QStringLiteral("Membre inconnu") : s(c.value("membre"));
        QString texte = membre + QStringLiteral("  [Archivée]\nCarte n° ") + s(c.value("numero")) + QStringLiteral(" · Mise ") + money(d(c.value("mise"))) +
                        QLatin1Char(' ') + s(c.value("devise")) + QLatin1Char('\n') + s(c.value("mois")) + QLatin1Char(' ') + s(c.value("annee"));
        if (!s(c.value("date_retrait")).isEmpty()) texte += QStringLiteral(" · Retirée le ") + s(c.value("date_retrait"));
        auto* item = new QListWidgetItem(texte);
        item->setIcon(icone(QStringLiteral("inventory_2"), bleu));
        _liste->addItem(item);
    }
    if (!_cartes.isEmpty()) _liste->setCurrentRow(0);
}
}
