#include "salle_sport/imprimer_abonnement_salle.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/logo.h"
#include "impression/impression_routee.h"
#include "impression/largeur_ticket.h"
#include "impression/police_recu.h"
#include "impression/ui_impression.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "salle_sport/abonnes_salle_service.h"
#include "salle_sport/salle_sport_api.h"
#include "services/logo_telechargement.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include "transport/outils_ecrans_transport.h"
#include <QCborArray>
#include <QCborMap>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
constexpr double rouleauSalleParDefaut = 58 * 72 / 25.4;
constexpr double hauteurRouleauSalle = 90 * 72 / 25.4;
const QColor bleuRecu(0x0D, 0x47, 0xA1);
}

ImprimerAbonnementSalle::ImprimerAbonnementSalle(QVariantMap paiement, QWidget* parent)
    : EcranModule(QStringLiteral("ImprimerAbonnementSalle"), QStringLiteral("Reçu d'abonnement"), parent), _paiement(std::move(paiement))
{
    auto* imprimer = new QToolButton(this);
    imprimer->setObjectName(QStringLiteral("iconeImprimer"));
    imprimer->setAccessibleName(QStringLiteral("Imprimer"));
    imprimer->setAutoRaise(true);
    poserIcone(imprimer, QStringLiteral("print"), Qt::white);
    connect(imprimer, &QToolButton::clicked, this, [this] { _showFormatDialog(); });
    ajouterAction(imprimer);
    auto* partager = new QToolButton(this);
    partager->setObjectName(QStringLiteral("iconePartager"));
    partager->setAccessibleName(QStringLiteral("Partager"));
    partager->setAutoRaise(true);
    poserIcone(partager, QStringLiteral("share"), Qt::white);
    connect(partager, &QToolButton::clicked, this, &ImprimerAbonnementSalle::_partager);
    ajouterAction(partager);
    ajouterAction(new Logo(32, this));

    // Start: the logo, then the company's preferences.
    _logo = transport::logoDesRecus();
    auto& p = prefs();
    _entreprise = p.texte(QStringLiteral("entreprise"));
    if (_entreprise.isEmpty()) _entreprise = QStringLiteral("Salle de sport");
    _adresse = p.texte(QStringLiteral("adresse"));
    _telephone = p.texte(QStringLiteral("telephone"));
    _mention = p.texte(QStringLiteral("mention_facture"));
    _zolt = p.texte(QStringLiteral("zolt"));
    _operateur = valeur("user", p.texte(QStringLiteral("nom")));

    auto* carte = new QFrame(this);
    carte->setObjectName(QStringLiteral("detailPaiement"));
    carte->setStyleSheet(QStringLiteral("#detailPaiement{border:1px solid #E0E0E0;border-radius:10px;}"));
    auto* lc = new QGridLayout(carte);
    auto* titre = new QLabel(QStringLiteral("Détail du paiement"), carte);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    lc->addWidget(titre, 0, 0, 1, 2);
    auto* trait = new QFrame(carte);
    trait->setFrameShape(QFrame::HLine);
    lc->addWidget(trait, 1, 0, 1, 2);
    int rang = 2;
    for (const auto& [libelle, v] : _lignes()) {
        auto* l = new QLabel(libelle + QStringLiteral(" :"), carte);
        l->setStyleSheet(QStringLiteral("font-weight:600;"));
        lc->addWidget(l, rang, 0);
        auto* lv = new QLabel(v, carte);
        lv->setObjectName(QStringLiteral("recu_") + libelle);
        lv->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lc->addWidget(lv, rang++, 1);
    }
    if (corps()->count() > 0 && corps()->itemAt(0)->spacerItem()) delete corps()->takeAt(0);
    corps()->setContentsMargins(16, 16, 16, 16);
    corps()->addWidget(carte);
    auto* boutons = new QHBoxLayout;
    _reimprimer = new QPushButton(QStringLiteral("Réimprimer"), this);
    _reimprimer->setObjectName(QStringLiteral("Réimprimer"));
    poserIcone(_reimprimer, QStringLiteral("print"));
    connect(_reimprimer, &QPushButton::clicked, this, [this] { _showFormatDialog(); });
    auto* bPartager = new QPushButton(QStringLiteral("Partager"), this);
    bPartager->setObjectName(QStringLiteral("Partager"));
    poserIcone(bPartager, QStringLiteral("share"));
    connect(bPartager, &QPushButton::clicked, this, &ImprimerAbonnementSalle::_partager);
    boutons->addWidget(_reimprimer);
    boutons->addWidget(bPartager);
    corps()->addLayout(boutons);
    corps()->addStretch();
}

QString ImprimerAbonnementSalle::valeur(const char* cle, const QString& defaut) const
{
    const QVariant v = _paiement.value(QString::fromLatin1(cle));
    if (!v.isValid() || v.isNull()) return defaut;
    return v.toString();
}

QString ImprimerAbonnementSalle::_categorieLabel() const
{
    return valeur("categorie") == QLatin1String("COACHING") ? QStringLiteral("Coaching personnalisé") : QStringLiteral("Abonnement accès salle");
}

double ImprimerAbonnementSalle::_montant() const { return SalleSportApi::nombre(_paiement.value(QStringLiteral("montant"))); }

QList<QPair<QString, QString>> ImprimerAbonnementSalle::_lignes() const
{
    QList<QPair<QString, QString>> l{{QStringLiteral("Abonné"), valeur("nom")}};
    if (!valeur("telephone").isEmpty()) l << qMakePair(QStringLiteral("Téléphone"), valeur("telephone"));
    l << qMakePair(QStringLiteral("Type"), _categorieLabel())
      << qMakePair(QStringLiteral("Montant payé"), salle::montantAffiche(_montant()) + QLatin1Char(' ') + valeur("devise"))
      << qMakePair(QStringLiteral("Mode de paiement"), valeur("mode_paiement", QStringLiteral("Cash")))
      << qMakePair(QStringLiteral("Date de paiement"), valeur("date_paiement"))
      << qMakePair(QStringLiteral("Date de fin"), valeur("date_echeance", QStringLiteral("—")))
      << qMakePair(QStringLiteral("N° Reçu"), valeur("iu"));
    return l;
}

void ImprimerAbonnementSalle::showEvent(QShowEvent* e)
{
    EcranModule::showEvent(e);
    if (_autoFaite) return;
    _autoFaite = true;
    // Every receipt is printed once in A4 as soon as the screen is drawn.
    _format = QStringLiteral("a4");
    QPointer<ImprimerAbonnementSalle> moi(this);
    QTimer::singleShot(0, this, [moi] {
        if (moi) moi->_imprimer();
    });
}

QCoro::Task<> ImprimerAbonnementSalle::_imprimer()
{
    if (_impression) co_return;
    QPointer<ImprimerAbonnementSalle> moi(this);
    _impression = true;
    _reimprimer->setEnabled(false);
    try {
        const bool a4 = _format != QLatin1String("thermique");
        const QByteArray pdf = a4 ? pdfA4() : pdfRouleau();
        OptionsImpression options;
        options.format = a4 ? FormatPdf::a4() : FormatPdf::points(LargeurTicket::largeurPdfOu(rouleauSalleParDefaut), hauteurRouleauSalle, 2);
        options.name = QStringLiteral("Recu_abonnement_") + QString::number(Horloge::msDepuisEpoque());
        const ConstructeurPdf constructeur = constructeurFixe(pdf);
        co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::recu, options);
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(moi, QStringLiteral("Erreur impression: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
    if (!moi) co_return;
    _impression = false;
    _reimprimer->setEnabled(true);
}

QByteArray ImprimerAbonnementSalle::pdfRouleau() const
{
    TicketPdf t(LargeurTicket::largeurPdfOu(rouleauSalleParDefaut), 2);
    t.setHauteurPage(hauteurRouleauSalle);
    t.setEchellePolices([](double taille) { return PoliceRecu::auto_(taille); });
    if (!_logo.isNull()) {
        t.image(_logo, 40, 40);
        t.espace(5);
    }
    t.texte(_entreprise, {13, true, Qt::AlignHCenter});
    t.espace(2);
    if (!_adresse.isEmpty()) t.texte(_adresse, {8, false, Qt::AlignHCenter});
    if (!_telephone.isEmpty()) t.texte(QStringLiteral("Tel: ") + _telephone, {8, false, Qt::AlignHCenter});
    t.separateur(1, 2);
    t.texte(QStringLiteral("REÇU D'ABONNEMENT"), {10, true, Qt::AlignHCenter});
    t.separateur(0.5, 2);
    const StyleTexte etiquette{8}, gras{8, true};
    for (const auto& [libelle, v] : _lignes()) {
        t.espace(1);
        t.ligne(libelle + QLatin1Char(':'), v, etiquette, gras);
        t.espace(1);
    }
    t.separateur(0.5, 2);
    t.code(TypeCode::Qr, valeur("iu"), 50, 50);
    if (!_mention.isEmpty() && _mention != QLatin1String("null")) {
        t.espace(8);
        StyleTexte italique{8, false, Qt::AlignHCenter};
        italique.italique = true;
        t.texte(_mention, italique);
    }
    t.separateur(0.5, 2);
    if (_zolt == QLatin1String("oui")) {
        t.texte(QStringLiteral("Application: ZOLT"), {7, false, Qt::AlignHCenter});
        t.texte(QStringLiteral("par Norvanta"), {7, false, Qt::AlignHCenter});
    }
    return t.construire(QStringLiteral("Reçu d'abonnement"));
}

QByteArray ImprimerAbonnementSalle::pdfA4() const
{
    FormatPdf format = FormatPdf::a4();
    format.margeGauche = format.margeDroite = format.margeHaut = format.margeBas = 56.69;
    DocumentPdf d(format);
    const auto taille = [](double v) { return PoliceRecu::auto_(v); };
    PartieColonnes gauche, droite;
    if (!_logo.isNull()) {
        gauche.contenu.image(_logo, 60, 60, Qt::AlignLeft);
        gauche.contenu.espace(5);
    }
    gauche.contenu.texte(_entreprise, {taille(20), true, Qt::AlignLeft, bleuRecu});
    gauche.contenu.espace(4);
    if (!_adresse.isEmpty()) gauche.contenu.texte(_adresse, {taille(11)});
    if (!_telephone.isEmpty()) gauche.contenu.texte(QStringLiteral("Tel: ") + _telephone, {taille(11)});
    droite.contenu.texte(QStringLiteral("REÇU D'ABONNEMENT"), {taille(16), true, Qt::AlignRight, bleuRecu});
    droite.contenu.espace(8);
    droite.contenu.code(TypeCode::Qr, valeur("iu"), 80, 80, {}, 8, Qt::AlignRight);
    d.colonnes({gauche, droite});
    d.separateur(2, 0);
    d.espace(8);
    d.texte(QStringLiteral("Date d'édition : ") + Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm")), {taille(11)});
    d.texte(QStringLiteral("Opérateur : ") + _operateur, {taille(11)});
    d.espace(16);
    const auto lignes = _lignes();
    TableauPdf tab;
    // The member's line heads the table and is repeated on each page.
    tab.colonnes = {{lignes.first().first, 1}, {lignes.first().second, 2, Qt::AlignHCenter}};
    tab.entete = {taille(12)};
    tab.corps = {taille(12)};
    tab.fondEntete = QColor();
    tab.traits = TableauPdf::Traits::Grille;
    tab.couleurTraits = QColor(0xE0, 0xE0, 0xE0);
    tab.marge = 6;
    tab.repeterEntete = true;
    for (int i = 1; i < lignes.size(); ++i) tab.lignes << QStringList{lignes.at(i).first, lignes.at(i).second};
    d.tableau(tab);
    d.espace(24);
    d.code(TypeCode::Qr, valeur("iu"), 70, 70);
    d.espace(6);
    StyleTexte italique{taille(9), false, Qt::AlignHCenter};
    italique.italique = true;
    d.texte(QStringLiteral("Scannez pour vérifier"), italique);
    return d.construire(QStringLiteral("Reçu d'abonnement"));
}

QCoro::Task<> ImprimerAbonnementSalle::_showFormatDialog()
{
    QPointer<ImprimerAbonnementSalle> moi(this);
    // Named before the co_await: g++ 12 destroys the temporaries of a co_await expression twice.
    const std::function<void(const QString&)> choisi = [moi](const QString& f) {
        if (moi) moi->_format = f;
    };
    const QString rouleau = QStringLiteral("Format Thermique (58mm)");
    const bool imprimer = co_await transport::dialogueFormatImpression(this, _format, rouleau, choisi);
    if (imprimer && moi) co_await _imprimer();
}

QString ImprimerAbonnementSalle::textePartage() const
{
    const QString trait(19, QLatin1Char('-'));
    return QStringList{QStringLiteral("REÇU D'ABONNEMENT — ") + _entreprise,
                       trait,
                       QStringLiteral("Abonné : ") + valeur("nom"),
                       QStringLiteral("Type : ") + _categorieLabel(),
                       QStringLiteral("Montant : ") + salle::montantAffiche(_montant()) + QLatin1Char(' ') + valeur("devise"),
                       QStringLiteral("Mode : ") + valeur("mode_paiement", QStringLiteral("Cash")),
                       QStringLiteral("Payé le : ") + valeur("date_paiement"),
                       QStringLiteral("Valable jusqu'au : ") + valeur("date_echeance", QStringLiteral("—")),
                       QStringLiteral("N° Reçu : ") + valeur("iu"),
                       trait,
                       QStringLiteral("Merci de votre confiance")}
               .join(QLatin1Char('\n')) +
           QLatin1Char('\n');
}

void ImprimerAbonnementSalle::_partager()
{
    transport::partagerTexte(this, textePartage(), QStringLiteral("Reçu d'abonnement"));
}
}
