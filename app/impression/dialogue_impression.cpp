#include "impression/dialogue_impression.h"
#include "plateforme/journal.h"
#include "services/pdf/rendu_pdf.h"
#include <QApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <qcoro/qcorosignal.h>
#include <stdexcept>

namespace zolt {

ConstructeurPdf constructeurFixe(QByteArray pdf)
{
    // A copy is returned: g++ 12 moves a captured variable named in co_return, which would leave
    // the builder empty for its next call.
    return [pdf](FormatPdf) -> QCoro::Task<QByteArray> {
        QByteArray copie = pdf;
        co_return copie;
    };
}

namespace {
// Relays the end of the dialog, answered or destroyed with its window (then: cancelled).
class FinDialogueSysteme : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void fini(int resultat);
};

DialogueImpression::Fonction& remplacant()
{
    static DialogueImpression::Fonction f;
    return f;
}
}

void DialogueImpression::remplacer(Fonction f) { remplacant() = std::move(f); }

QString DialogueImpression::titreDialogue(const QString& titre)
{
    return titre.trimmed().isEmpty() ? QStringLiteral("Imprimer") : titre.trimmed();
}

QCoro::Task<bool> DialogueImpression::ouvrir(QString nom, FormatPdf format, ConstructeurPdf constructeur, QString titre)
{
    // A copy: the function must live as long as its task even if it is replaced meanwhile.
    const Fonction f = remplacant();
    if (f) co_return co_await f(std::move(nom), format, std::move(constructeur), std::move(titre));
    co_return co_await systeme(std::move(nom), format, std::move(constructeur), std::move(titre));
}

QCoro::Task<bool> DialogueImpression::systeme(QString nom, FormatPdf format, ConstructeurPdf constructeur, QString titre)
{
    auto imprimante = std::make_unique<QPrinter>(QPrinter::HighResolution);
    imprimante->setDocName(nom);
    const QPageSize taille(QSizeF(format.largeur, format.hauteur) / FormatPdf::ptParMm, QPageSize::Millimeter);
    imprimante->setPageLayout(QPageLayout(taille, format.largeur > format.hauteur ? QPageLayout::Landscape : QPageLayout::Portrait,
                                          QMarginsF(format.margeGauche, format.margeHaut, format.margeDroite, format.margeBas),
                                          QPageLayout::Point));
    QPointer<QPrintDialog> dialogue = new QPrintDialog(imprimante.get(), QApplication::activeWindow());
    dialogue->setObjectName(QStringLiteral("DialogueImpressionSysteme"));
    // The job's name is a file name ("Reçu_Transaction_…_1798708683943"): the window a screen
    // reader announces is titled in words.
    dialogue->setWindowTitle(titreDialogue(titre));
    FinDialogueSysteme relais;
    QObject::connect(dialogue, &QDialog::finished, &relais, [&relais](int r) { emit relais.fini(r); });
    QObject::connect(dialogue, &QObject::destroyed, &relais, [&relais] { emit relais.fini(QDialog::Rejected); });
    dialogue->open();
    const int choix = co_await qCoro(&relais, &FinDialogueSysteme::fini);
    if (dialogue) dialogue->deleteLater();
    if (choix != QDialog::Accepted) co_return false;

    // The PDF is laid out for the page the dialog settled on.
    const QPageLayout mise = imprimante->pageLayout();
    const QRectF page = mise.fullRectPoints();
    const QMarginsF marges = mise.margins(QPageLayout::Point);
    const FormatPdf choisi{page.width(), page.height(), marges.left(), marges.top(), marges.right(), marges.bottom()};
    const QByteArray pdf = co_await constructeur(choisi);

    RenduPdf rendu;
    QString erreur;
    if (!rendu.ouvrirOctets(pdf, &erreur)) throw std::runtime_error(erreur.toStdString());
    imprimante->setFullPage(true);
    QPainter p;
    if (!p.begin(imprimante.get())) throw std::runtime_error("Impossible d'imprimer sur cette imprimante.");
    // The PDF's pages already carry their margins: each is fitted to the whole sheet.
    const QRectF feuille = imprimante->paperRect(QPrinter::DevicePixel);
    const double dpi = std::min(imprimante->resolution(), 300);
    for (int i = 0; i < rendu.pages(); ++i) {
        if (i > 0) imprimante->newPage();
        const QImage image = rendu.rendre(i, dpi / 72.0);
        QSizeF cible = QSizeF(image.size()).scaled(feuille.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(QPointF(0, 0), cible), image);
    }
    p.end();
    journal(QStringLiteral("🖨️ [Impression] « %1 » envoyé par la fenêtre d'impression (%2 page(s))").arg(nom).arg(rendu.pages()));
    co_return true;
}
}

#include "dialogue_impression.moc"
