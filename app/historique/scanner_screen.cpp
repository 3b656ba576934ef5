#include "historique/scanner_screen.h"
#include "components/navigateur.h"
#include "factures/ui_factures.h"
#include "impression/ui_impression.h"
#include "plateforme/canaux.h"
#include "services/pdf/rendu_pdf.h"
#include <QCborMap>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
// Texts as UTF-8, like every other string handed to Qt here.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>
#include <qcoro/qcorosignal.h>

namespace zolt {

ScannerScreen::ScannerScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ScannerScreen"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    auto* barre = new BarreEcran(QStringLiteral("Scanner un code"), this);
    barre->ajouterRetour(this);
    barre->findChild<QToolButton*>(QStringLiteral("boutonRetour"))->setAutoRaise(true);   // on the bar's own colour
    racine->addWidget(barre);
    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(40, 30, 40, 30);
    corps->addStretch(1);
    auto* indice = new QLabel(QStringLiteral("Placez le code dans le cadre"), this);
    indice->setAlignment(Qt::AlignCenter);
    corps->addWidget(indice);
    _saisie = new QLineEdit(this);
    _saisie->setObjectName(QStringLiteral("saisieScanner"));
    _saisie->setAccessibleName(QStringLiteral("Code scanné"));
    _saisie->setPlaceholderText(QStringLiteral("Scannez le code avec le lecteur"));
    corps->addWidget(_saisie);
    auto* image = bouton(QStringLiteral("Ouvrir une image…"), this, QStringLiteral("boutonOuvrirImage"));
    corps->addWidget(image);
    _erreur = new QLabel(this);
    _erreur->setObjectName(QStringLiteral("erreurScanner"));
    _erreur->setStyleSheet(QStringLiteral("color: #c62828;"));
    _erreur->setAlignment(Qt::AlignCenter);
    corps->addWidget(_erreur);
    corps->addStretch(1);
    racine->addLayout(corps, 1);
    connect(_saisie, &QLineEdit::returnPressed, this, [this] {
        if (!_saisie->text().isEmpty()) terminer(_saisie->text());
    });
    connect(image, &QPushButton::clicked, this, &ScannerScreen::ouvrirImage);
    _saisie->setFocus();
}

void ScannerScreen::terminer(const QString& texte)
{
    if (_fini) return;
    _fini = true;
    _resultat = texte;
    emit termine();
    if (auto* n = navigateurDe(this); n && n->courant() == this) n->pop();
}

QString ScannerScreen::decoderImage(const QImage& source)
{
    if (source.isNull()) return {};
    // A transparent page reads as black: lay it on white first.
    QImage blanc(source.size(), QImage::Format_RGB32);
    blanc.fill(Qt::white);
    {
        QPainter p(&blanc);
        p.drawImage(0, 0, source);
    }
    const QImage gris = blanc.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints options;
    options.setTryHarder(true);
    const ZXing::ImageView vue(gris.constBits(), gris.width(), gris.height(), ZXing::ImageFormat::Lum, int(gris.bytesPerLine()));
    const ZXing::Result r = ZXing::ReadBarcode(vue, options);
    return r.isValid() ? QString::fromStdString(r.text()) : QString();
}

QString ScannerScreen::decoderFichier(const QString& chemin)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray octets = f.readAll();
    if (octets.startsWith("%PDF")) {
        RenduPdf rendu;
        if (!rendu.ouvrirOctets(octets)) return {};
        for (int p = 0; p < rendu.pages(); ++p)
            if (const QString t = decoderImage(rendu.rendre(p, 4)); !t.isEmpty()) return t;
        return {};
    }
    return decoderImage(QImage::fromData(octets));
}

void ScannerScreen::ouvrirImage()
{
    const ReponseCanal r = Canaux::instance().appeler(QString::fromLatin1(canal::fichiers), QStringLiteral("ouvrir"),
                                                      QCborMap{{QStringLiteral("titre"), QStringLiteral("Ouvrir une image…")},
                                                               {QStringLiteral("filtre"), QStringLiteral("Images et PDF (*.png *.jpg *.jpeg *.pdf)")}});
    if (!r.ok) {
        _erreur->setText(r.message.isEmpty() ? QStringLiteral("Choix de fichier indisponible") : r.message);
        return;
    }
    const QString chemin = r.valeur.toString();
    if (chemin.isEmpty()) return;
    const QString texte = decoderFichier(chemin);
    if (texte.isEmpty()) _erreur->setText(QStringLiteral("Aucun code lisible dans ce fichier"));
    else terminer(texte);
}

QCoro::Task<std::optional<QString>> ScannerScreen::scanner(QWidget* depuis)
{
    auto* n = navigateurDe(depuis);
    if (!n) co_return std::nullopt;
    QPointer<ScannerScreen> s = new ScannerScreen;
    std::optional<QString> resultat;
    QObject::connect(s, &ScannerScreen::termine, s, [&resultat, s] { resultat = s->resultat(); });
    n->push(s);
    co_await attendreDestruction(s);
    co_return resultat;
}
}
