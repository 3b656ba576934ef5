// The PDF editor driven as its user drives it: import, mentions, signature, zone copy, pages,
// export, read back with poppler's tools; the autosave and the files it must not replace.
#include "comptes/aide_flottant.h"
#include "components/feuille_bas.h"
#include "components/interrupteur.h"
#include "components/registre_ecrans.h"
#include "fixture.h"
#include "notavo/notavo_canevas.h"
#include "notavo/notavo_dialogues.h"
#include "notavo/notavo_screen.h"
#include "pilotage_ecrans.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include "services/travail_en_fond.h"
#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>

namespace zolt::test {
namespace test_notavo_screen {

// Drives a NotavoScreen in a window as a user would and checks the document it holds, the widgets
// it shows and the files it leaves. The fixture answers the platform channels itself: aOuvrir and
// image decide what the pickers return, and lists gather what was shared or opened. Much of the
// editor's work ends after the call that starts it, so the tests wait on occupe(), on the document
// or on a sheet or dialog found by name before they read a result. Exported files are read back
// with poppler's tools through this first helper, which waits without a time limit.
QString poppler(const QString& programme, const QStringList& args)
{
    QProcess p;
    p.start(programme, args);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A file that cannot be opened gives empty bytes, so a comparison with the expected content fails
// instead of stopping the test.
QByteArray lire(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it; a failure there leaves this helper, not the calling
// test. The file is flushed and closed when f goes out of scope.
void ecrire(const QString& chemin, const QByteArray& octets)
{
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(octets);
}

// A word's box in pdftotext -bbox output (points from the page's top-left corner).
struct Boite {
    // The negative values mean that the word was not found; a found word has its page counted from
    // 0.
    double xMin = -1, yMin = -1, xMax = -1, yMax = -1;
    int page = -1;
};
// Returns the first word equal to mot as a whole, so "Alpha" does not match a longer word that
// contains it.
Boite boiteMot(const QString& html, const QString& mot)
{
    static const QRegularExpression re(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // The piece before the first page tag is the document's header, so the loop starts at 1 and
    // the page number is p - 1.
    const QStringList pages = html.split(QStringLiteral("<page "));
    for (int p = 1; p < pages.size(); ++p) {
        auto it = re.globalMatch(pages[p]);
        while (it.hasNext()) {
            const auto m = it.next();
            if (m.captured(5) == mot) return {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble(), p - 1};
        }
    }
    return {};
}

class NotavoTest : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        // An empty aOuvrir answers success with an undefined value: the picker worked but brought
        // no file.
        Canaux::instance().enregistrer(canal::fichiers, gestionnaireCbor([this](const QString&, const QCborValue&) {
            return ReponseCanal::succes(aOuvrir.isEmpty() ? QCborValue() : QCborValue(aOuvrir));
        }));
        Canaux::instance().enregistrer(canal::images, gestionnaireCbor([this](const QString&, const QCborValue& a) {
            // Notes the quality the editor asks for, which differs between a page picture and a
            // signature.
            qualites << int(a[QStringLiteral("qualite")].toInteger());
            return ReponseCanal::succes(image.isEmpty() ? QCborValue() : QCborValue(image));
        }));
        Canaux::instance().enregistrer(canal::partage, gestionnaireCbor([this](const QString&, const QCborValue& a) {
            for (const QCborValue& v : a[QStringLiteral("fichiers")].toArray()) partages << v.toString();
            return ReponseCanal::succes(true);
        }));
        Canaux::instance().enregistrer(canal::ouvrirFichier, gestionnaireCbor([this](const QString&, const QCborValue& a) {
            ouverts << a[QStringLiteral("chemin")].toString();
            return ReponseCanal::succes(true);
        }));
    }

    // A PDF as a user's contract: pages of the sizes given, each with its own words.
    QString creerPdf(const QString& nom, const QList<QSizeF>& tailles)
    {
        const QString chemin = dossier() + "/" + nom;
        QPdfWriter w(chemin);
        // One unit is one point, so the blue box drawn below runs from (40, 40) to (160, 100)
        // points; the mask and zone-copy checks rely on these numbers.
        w.setResolution(72);
        w.setPageMargins({});
        w.setPageSize(QPageSize(tailles.first(), QPageSize::Point, {}, QPageSize::ExactMatch));
        QPainter p(&w);
        for (int i = 0; i < tailles.size(); ++i) {
            if (i > 0) {
                // Set before newPage, so the size applies to the page about to start and not to
                // the one just drawn.
                w.setPageSize(QPageSize(tailles[i], QPageSize::Point, {}, QPageSize::ExactMatch));
                w.newPage();
            }
            p.fillRect(QRectF(40, 40, 120, 60), QColor(0x20, 0x60, 0xC0));
            QFont f("Arimo");
            f.setPointSizeF(18);
            p.setFont(f);
            p.drawText(QPointF(40, 140), QStringLiteral("Contrat page %1").arg(i + 1));
        }
        // Ending the painter finishes the PDF, which has to be complete before its path is handed
        // to the editor.
        p.end();
        return chemin;
    }

    // Pushes the screen and waits for its preparation to end. It returns a value, so it uses
    // EXPECT and gives the screen back even when the wait failed.
    NotavoScreen* ouvrir(Fenetre& f)
    {
        auto* e = new NotavoScreen;
        f.nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return e->pret(); }, 20000));
        return e;
    }

    // The path goes in first because the picker's answer is read during _importerPdf. The wait
    // ends on a failed import too, so the caller has to check the document or the message.
    void importer(NotavoScreen* e, const QString& chemin)
    {
        aOuvrir = chemin;
        e->_importerPdf();
        ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }, 30000));
    }

    // Runs a tool's coroutine to its end, answering the dialog it opens with `repondre`.
    template <class D>
    void avecDialogue(const QString& nom, const std::function<void(D*)>& repondre)
    {
        // The dialog is looked up again at each try, since it appears once the event loop has
        // turned.
        D* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<D>(nom)) != nullptr; })) << nom.toStdString();
        repondre(d);
        // Waits until the dialog is gone, so that a later search by the same name cannot find this
        // one.
        attendreQue([&] { return dialogue<D>(nom) == nullptr; });
    }

    // A drag on the widget, by a pointer that moves from `de` by (a - de) on the screen: the
    // widget may move under it, so each step is given where the pointer then is over it.
    static void glisser(QWidget* w, QPoint de, QPoint a)
    {
        const QPoint depart = w->mapToGlobal(de);
        QTest::mousePress(w, Qt::LeftButton, {}, de);
        // Four even steps: from (40, 100) to (300, 60) the second one is at +130, -20. Mapping
        // back from the screen at each step keeps the travel right while the dragged widget itself
        // moves.
        for (int i = 1; i <= 4; ++i) QTest::mouseMove(w, w->mapFromGlobal(depart + (a - de) * i / 4));
        QTest::mouseRelease(w, Qt::LeftButton, {}, w->mapFromGlobal(depart + (a - de)));
    }

    // Picks a font, then the scope in the second sheet. An empty portee means that no scope sheet
    // is expected, and the helper returns without waiting for the choice to land.
    void choisirPolice(Fenetre& f, NotavoScreen* e, const QString& libelle, const QString& portee)
    {
        e->_choisirPolice();
        auto* feuille = f.superpose<FeuilleBas>("FeuillePolices");
        ASSERT_NE(feuille, nullptr);
        capture(f.fenetre.get(), "notavo_polices_" + QString::number(f.fenetre->width()) + ".png");
        toucherLigne(trouver<QListWidget>(feuille, "listePolices"), libelle);
        if (portee.isEmpty()) return;
        ASSERT_TRUE(attendreQue([&] { return f.superpose<FeuilleBas>("FeuillePortee") != nullptr; }));
        auto* p = f.superpose<FeuilleBas>("FeuillePortee");
        EXPECT_EQ(trouver<QLabel>(p, "titreFeuille")->text(), QStringLiteral("Appliquer « ") + libelle + QStringLiteral(" » à :"));
        toucherLigne(trouver<QListWidget>(p, "listePortee"), portee);
        // The sheet hides at once; the choice lands when the editor's flow resumes.
        ASSERT_TRUE(attendreQue([&] {
            // The selection is fetched again at each try rather than kept, since the flow being
            // waited for changes the document.
            const Elem* sel = e->document().selection();
            // The scope decides where the choice shows: in the editor's default for every mention,
            // or in the selected element's own font.
            return portee == QStringLiteral("Toutes les mentions") ? e->police() == libelle : sel && sel->police == libelle;
        }));
    }

    // Exports and waits for the options sheet; its title. With a button name, the question
    // "Remplacer « … » ?" must come and is answered with it (its text in `question`).
    QString exporter(Fenetre& f, NotavoScreen* e, const QString& reponse = {}, QString* question = nullptr)
    {
        e->_exporter();
        // With no button name nobody answers a question, so an unexpected one keeps the options
        // sheet from coming and the helper returns an empty title.
        if (!reponse.isEmpty())
            avecDialogue<QMessageBox>("questionRemplacer", [&](QMessageBox* q) {
                if (question) *question = q->text();
                QTest::mouseClick(q->findChild<QPushButton*>(reponse), Qt::LeftButton);
            });
        if (!attendreQue([&] { return f.superpose<FeuilleBas>("FeuilleOptionsPdf") != nullptr; }, 60000)) return {};
        auto* feuille = f.superpose<FeuilleBas>("FeuilleOptionsPdf");
        capture(f.fenetre.get(), "notavo_options_" + QString::number(f.fenetre->width()) + ".png");
        const QString titre = trouver<QLabel>(feuille, "titreOptionsPdf")->text();
        // The export counts as running while its sheet is open, so the sheet is closed before
        // waiting for the editor to be free.
        feuille->fermer();
        attendreQue([&] { return !e->occupe(); });
        return titre;
    }

    void capture(QWidget* w, const QString& nom)
    {
        // Layouts asked for by the last change run first.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // The picture goes to the folder named by ZOLT_CAPTURES, or to the test's own folder when
        // that variable is not set.
        w->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom));
    }

    // The paths the pickers give back; empty means nothing was picked.
    QString aOuvrir, image;
    QList<int> qualites;
    // What the editor asked the platform to open and to share, in order.
    QStringList ouverts, partages;
};

TEST_F(NotavoTest, PreparationPuisAccueilEtMessagesSansDocument)
{
    Fenetre f(1366, 800);
    auto* e = new NotavoScreen;
    // Pushed by hand because ouvrir would wait until the screen is ready, and the preparation page
    // has to be seen first.
    f.nav->push(e);
    auto* pages = trouver<QStackedWidget>(e, "pagesNotavo");
    EXPECT_EQ(pages->currentWidget()->objectName(), "_preparation");
    capture(e, "notavo_preparation_1366.png");
    EXPECT_FALSE(trouver<QWidget>(e, "_barreOutils")->isVisible());
    ASSERT_TRUE(attendreQue([e] { return e->pret(); }, 20000));
    EXPECT_DOUBLE_EQ(e->progression(), 1.0);
    EXPECT_EQ(pages->currentWidget()->objectName(), "_accueil");
    EXPECT_EQ(e->police(), "Arial (Arimo)");
    e->_ouvrirDossier();
    EXPECT_TRUE(f.aAffiche("Aucun dossier : exportez d'abord le document."));
    e->_ajouterMention();
    EXPECT_TRUE(f.aAffiche("Importez d'abord un document."));
    // The refused tool leaves the document as it was, with no element added to a document without
    // pages.
    EXPECT_TRUE(e->document().elems.isEmpty());
    capture(e, "notavo_accueil_1366.png");
}

TEST_F(NotavoTest, ImportExportDUnContratAvecMentionsSignatureEtPages)
{
    Fenetre f(1366, 800);
    NotavoScreen* e = ouvrir(f);
    const QString source = creerPdf("contrat.pdf", {{595, 842}, {842, 595}, {595, 842}});
    importer(e, source);
    ASSERT_EQ(e->document().pages.size(), 3);
    EXPECT_NEAR(e->document().pages[1].ratio, 842.0 / 595, 1e-6);
    // The page is rendered at 2200 / 842 pixels per point, so 595 points give 1554.6, rounded to
    // 1555.
    EXPECT_EQ(QImage::fromData(e->document().pages[0].image).size(), QSize(1555, 2200));
    // The output stands beside the source, with _notavo added to its name; the autosave timer
    // exists from the import on.
    EXPECT_EQ(e->cheminSortie(), dossier() + "/contrat_notavo.pdf");
    EXPECT_EQ(e->dossierSource(), dossier());
    ASSERT_NE(e->minuterieAutosave(), nullptr);
    EXPECT_EQ(e->minuterieAutosave()->interval(), 30000);
    EXPECT_TRUE(trouver<QWidget>(e, "_barreOutils")->isVisible());
    EXPECT_EQ(trouver<QLabel>(e, "textePage")->text(), "Page 1/3");

    // Three mentions in three faces: Arimo (default), Tinos and bold Lato for one element each.
    cliquer(e, "outilMention");
    auto* champ = trouver<QPlainTextEdit>(e, "texteMention");
    ASSERT_NE(champ, nullptr);
    // A new mention is 0.03 of the page high, and 0.03 x 842 = 25.3 is shown as 25 points.
    EXPECT_EQ(trouver<QPushButton>(e, "chipTaille")->text(), "25 pt");
    champ->setPlainText(QStringLiteral("Alpha approuvé"));
    EXPECT_EQ(e->document().elems[0].texte, QStringLiteral("Alpha approuvé"));
    e->deplacer(0, -0.05, 0);   // x 0.05, y 0.12

    cliquer(e, "outilMention");
    trouver<QPlainTextEdit>(e, "texteMention")->setPlainText("Bravo");
    e->deplacer(1, 0, 0.2);   // x 0.1, y 0.32
    choisirPolice(f, e, "Times New Roman (Tinos)", "Cet élément seulement");
    EXPECT_EQ(e->document().elems[1].police, QString("Times New Roman (Tinos)"));
    // The font went to the element alone: the default stays Arimo, while the chip shows the font
    // of the selected mention.
    EXPECT_EQ(e->police(), "Arial (Arimo)");
    EXPECT_EQ(trouver<QPushButton>(e, "chipPolice")->text(), QStringLiteral("Aa · Times New Roman (Tinos)"));

    cliquer(e, "outilMention");
    trouver<QPlainTextEdit>(e, "texteMention")->setPlainText("Charlie");
    e->deplacer(2, 0, 0.4);   // y 0.52
    choisirPolice(f, e, "Lato", "Cet élément seulement");
    cliquer(e, "styleGras");
    EXPECT_TRUE(e->document().elems[2].gras);
    // The swatch's name carries its colour as alpha, red, green and blue, the same value the
    // element then stores.
    cliquer(e, "pastille_FFC62828");
    EXPECT_EQ(e->document().elems[2].couleur, 0xFFC62828u);
    capture(e, "notavo_mention_1366.png");

    // A mask over the drawn blue box of page 1.
    cliquer(e, "outilMasquer");
    EXPECT_EQ(e->document().elems[3].couleur, 0xFFFFFFFFu);
    e->deplacer(3, -0.04, -0.26);   // x 0.06, y 0.04: over the blue box

    // A drawn signature.
    e->_dessinerSignature();
    avecDialogue<SignaturePad>("SignaturePad", [this](SignaturePad* pad) {
        auto* valider = pad->findChild<QPushButton*>("validerSignature");
        // An empty pad cannot be confirmed; the button comes alive with the first stroke.
        EXPECT_FALSE(valider->isEnabled());
        glisser(pad->zone(), {40, 100}, {300, 60});
        capture(pad, "notavo_pad.png");
        EXPECT_TRUE(valider->isEnabled());
        QTest::mouseClick(valider, Qt::LeftButton);
    });
    ASSERT_TRUE(attendreQue([e] { return e->document().elems.size() == 5; }));
    // A reference into the element list holds until the list next grows, so it is read before the
    // zone copy adds another element.
    const Elem& signature = e->document().elems[4];
    EXPECT_EQ(signature.type, "sign");
    // The picture has the pad's fixed output size, whatever the size at which the pad is shown.
    EXPECT_EQ(QImage::fromData(signature.image).size(), QSize(1080, 600));
    EXPECT_EQ(*e->document().sel, 4);

    // A copy of the blue box's zone, dragged from bottom-right to top-left.
    e->_dupliquerZone();
    avecDialogue<ZoneSelector>("ZoneSelector", [this](ZoneSelector* d) {
        auto* vue = d->imageZone();
        const double W = vue->largeurAffichee(), H = vue->hauteurAffichee();
        // Points of the source page become pixels of the displayed view: 160 / 595 of its width,
        // 100 / 842 of its height. The drag goes from the box's bottom-right corner to its
        // top-left one.
        glisser(vue, QPoint(int(160 / 595.0 * W), int(100 / 842.0 * H)), QPoint(int(40 / 595.0 * W), int(40 / 842.0 * H)));
        capture(d, "notavo_zone.png");
        QTest::mouseClick(d->findChild<QPushButton*>("dupliquerZone"), Qt::LeftButton);
    });
    // Waits for the editor to be free as well as for the element, since the tests that follow
    // start new actions.
    ASSERT_TRUE(attendreQue([e] { return e->document().elems.size() == 6 && !e->occupe(); }));
    const Elem& copie = e->document().elems[5];
    EXPECT_DOUBLE_EQ(copie.x, 0.2);
    // The copy keeps the size the zone had on the page: 120 / 595 is about 0.2, inside the limits
    // 0.08 and 0.8.
    EXPECT_NEAR(copie.largeur, 120 / 595.0, 0.01);
    const QImage zone = QImage::fromData(copie.image);
    // 120 points at 2200 / 842 pixels per point give about 314 pixels; the margin of 6 absorbs the
    // whole-pixel drag on a smaller view.
    EXPECT_NEAR(zone.width(), 120 * 2200 / 842.0, 6);
    EXPECT_GT(qBlue(zone.pixel(zone.width() / 2, zone.height() / 2)), 150);

    // Pages: the first page moves after the second and keeps its elements; the last one goes.
    cliquer(e, "deplacerApres");
    EXPECT_EQ(trouver<QLabel>(e, "textePage")->text(), "Page 2/3");
    // The six elements were all placed on the first page, so after the move they carry index 1 and
    // nothing is left on page 0.
    for (const Elem& m : e->document().elems) EXPECT_EQ(m.page, 1);
    cliquer(e, "pageSuivante");
    cliquer(e, "supprimerPage");
    EXPECT_EQ(trouver<QLabel>(e, "textePage")->text(), "Page 2/2");
    // The deleted third page had no elements, so the count does not change.
    EXPECT_EQ(e->document().elems.size(), 6);
    capture(e, "notavo_edition_1366.png");

    const QString titre = exporter(f, e);
    EXPECT_EQ(titre, QStringLiteral("Enregistré : contrat_notavo.pdf"));
    const QString sortie = dossier() + "/contrat_notavo.pdf";
    ASSERT_TRUE(QFileInfo::exists(sortie));

    const QString info = poppler("pdfinfo", {"-f", "1", "-l", "2", sortie});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2"))) << info.toStdString();
    // The landscape page now comes first: 595 wide, its height is 595 x 595 / 842, about 421.
    EXPECT_TRUE(info.contains(QRegularExpression("Page    1 size: +595 x 421 pts"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page    2 size: +595 x 842 pts"))) << info.toStdString();
    const QString html = poppler("pdftotext", {"-bbox", sortie, "-"});
    const Boite alpha = boiteMot(html, "Alpha"), bravo = boiteMot(html, "Bravo"), charlie = boiteMot(html, "Charlie");
    const double Hp = 842;
    // Page index 1 is the original first page, moved there with its mentions.
    ASSERT_EQ(alpha.page, 1) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("approuvé")));
    // Fractions of the page become points: 0.05 x 595 = 29.75 across and 0.12 x 842 = 101 down.
    // The vertical margin is wider because a word's box depends on the font's own metrics.
    EXPECT_NEAR(alpha.xMin, 0.05 * 595, 3);
    EXPECT_NEAR(alpha.yMin, 0.12 * Hp, 8);
    EXPECT_NEAR(alpha.yMax - alpha.yMin, 0.03 * Hp, 8);   // about 25 points high
    EXPECT_NEAR(bravo.xMin, 0.1 * 595, 3);
    EXPECT_NEAR(bravo.yMin, 0.32 * Hp, 8);
    EXPECT_NEAR(charlie.yMin, 0.52 * Hp, 8);
    EXPECT_EQ(bravo.page, 1);
    // The page text of the source is a picture now, not text.
    EXPECT_FALSE(html.contains("Contrat"));
    const QString polices = poppler("pdffonts", {sortie});
    EXPECT_TRUE(polices.contains("Arimo")) << polices.toStdString();
    EXPECT_TRUE(polices.contains("Tinos")) << polices.toStdString();
    EXPECT_TRUE(polices.contains("Lato-Bold")) << polices.toStdString();
    // No font may be left without embedding: the column after the encoding must not read "no".
    EXPECT_FALSE(polices.contains(QRegularExpression("Identity-H +no"))) << polices.toStdString();
    // The masked box is white in the export, the copied zone blue where it was placed.
    ASSERT_EQ(QProcess::execute("pdftoppm", {"-r", "36", "-f", "2", "-l", "2", "-png", "-singlefile", sortie, dossier() + "/rendu"}), 0);
    const QImage rendu(dossier() + "/rendu.png");
    ASSERT_FALSE(rendu.isNull());
    const auto point = [&](double fx, double fy) { return rendu.pixelColor(int(fx * rendu.width()), int(fy * rendu.height())); };
    // This point is 89 points across and 59 down: inside the drawn box (40 to 160, 40 to 100) and
    // inside the mask, which covers 0.06 to 0.46 across and 0.04 to 0.10 down.
    EXPECT_GT(point(0.15, 0.07).lightness(), 240);   // the blue box, masked
    // The centre of the copy: it starts at 0.2 and measures about 0.2 by 0.07, so its middle is
    // near (0.3, 0.235).
    EXPECT_GT(point(0.3, 0.235).blue(), 150);        // the copy of the box at (0.2, 0.2)
    EXPECT_LT(point(0.3, 0.235).red(), 120);
}

TEST_F(NotavoTest, AutosaveSeulementApresUnChangement)
{
    Fenetre f(1366, 800);
    NotavoScreen* e = ouvrir(f);
    importer(e, creerPdf("bail.pdf", {{595, 842}}));
    const QString sortie = dossier() + "/bail_notavo.pdf";
    attendre(e->_autosauver());
    EXPECT_FALSE(QFileInfo::exists(sortie));   // nothing changed since the import
    cliquer(e, "outilMention");
    EXPECT_TRUE(e->modifie());
    // attendre runs the coroutine to its end, so the file and the flags can be read right after.
    attendre(e->_autosauver());
    ASSERT_TRUE(QFileInfo::exists(sortie));
    EXPECT_TRUE(e->enregistre());
    EXPECT_TRUE(trouver<QWidget>(e, "badgeEnregistre")->isVisible());
    // A completed save clears the changed mark, and that makes the next autosave do nothing.
    EXPECT_FALSE(e->modifie());
    const QDateTime premiere = QFileInfo(sortie).lastModified();
    attendre(e->_autosauver());
    // The same time stamp shows that the file was not written again, which its content could not
    // tell.
    EXPECT_EQ(QFileInfo(sortie).lastModified(), premiere);
    // The badge goes after its two seconds; the wait only guards against it never going.
    ASSERT_TRUE(attendreQue([e] { return !e->enregistre(); }));
    // Our own file is replaced without a question on the next change.
    cliquer(e, "outilMasquer");
    attendre(e->_autosauver());
    EXPECT_TRUE(poppler("pdftotext", {sortie, "-"}).contains("Mention"));
    // The path has not moved to a _2 name: the editor recognised its own file.
    EXPECT_EQ(e->cheminSortie(), sortie);
}

TEST_F(NotavoTest, FermerPendantLExportNEcritRien)
{
    Fenetre f(1366, 800);
    // A page underneath, so that pop has somewhere to go back to.
    f.nav->push(new QWidget);
    // The QPointer turns null when the screen is destroyed, which is how the test sees that it is
    // gone.
    QPointer<NotavoScreen> e = ouvrir(f);
    importer(e, creerPdf("bon.pdf", {{595, 842}, {595, 842}}));
    cliquer(e, "outilMention");
    e->_exporter();
    // The export has to be under way before the screen is closed, otherwise the test would show
    // nothing.
    ASSERT_TRUE(e->occupe());
    ASSERT_TRUE(f.nav->pop());
    ASSERT_TRUE(attendreQue([&] { return e.isNull(); }));
    // The build ends in its worker; what resumes after it finds the screen gone.
    poolTravauxCourts()->waitForDone();
    // The first pass runs what the worker posted, the second what that pass posted in turn; the
    // absence of a file means something only after both.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(dossier() + "/bon_notavo.pdf"));
    EXPECT_EQ(f.superpose<FeuilleBas>("FeuilleOptionsPdf"), nullptr);
}

TEST_F(NotavoTest, UnFichierQueLEditeurNAPasEcritNEstJamaisRemplaceSansDemander)
{
    Fenetre f(1366, 800);
    NotavoScreen* e = ouvrir(f);
    const QString source = creerPdf("devis.pdf", {{595, 842}});
    const QString sortie = dossier() + "/devis_notavo.pdf";
    // Placed before the import, so the output name is already taken by a file the editor did not
    // write.
    ecrire(sortie, "copie de l'utilisateur");
    importer(e, source);
    cliquer(e, "outilMention");
    // The autosave cannot ask: it writes beside the user's file.
    attendre(e->_autosauver());
    EXPECT_EQ(lire(sortie), QByteArray("copie de l'utilisateur"));
    // The output path itself moves to the new name, so later saves keep going there.
    EXPECT_EQ(e->cheminSortie(), dossier() + "/devis_notavo_2.pdf");
    EXPECT_TRUE(lire(dossier() + "/devis_notavo_2.pdf").startsWith("%PDF"));
    // From then on the export writes to the editor's own file without a question.
    EXPECT_EQ(exporter(f, e), QStringLiteral("Enregistré : devis_notavo_2.pdf"));
    EXPECT_EQ(lire(sortie), QByteArray("copie de l'utilisateur"));
}

TEST_F(NotavoTest, LExportDemandeAvantDeRemplacer)
{
    Fenetre f(1366, 800);
    NotavoScreen* e = ouvrir(f);
    const QString source = creerPdf("facture.pdf", {{595, 842}});
    const QString sortie = dossier() + "/facture_notavo.pdf";
    ecrire(sortie, "ancienne version");
    // The second name is taken too, which pushes the first free one to _3.
    ecrire(dossier() + "/facture_notavo_2.pdf", "autre copie");
    importer(e, source);
    cliquer(e, "outilMention");

    // "Garder l'original": the export goes to the first free name.
    QString question;
    EXPECT_EQ(exporter(f, e, "garderFichier", &question), QStringLiteral("Enregistré : facture_notavo_3.pdf"));
    EXPECT_EQ(question, QStringLiteral("Remplacer « facture_notavo.pdf » ?"));
    EXPECT_EQ(lire(sortie), QByteArray("ancienne version"));
    EXPECT_EQ(lire(dossier() + "/facture_notavo_2.pdf"), QByteArray("autre copie"));

    // A new document from the same source, and "Remplacer": the user said so.
    NotavoScreen* g = e;
    // The new import brings the output path back to facture_notavo.pdf, so the question comes
    // again although the last export went to _3.
    importer(g, source);
    cliquer(g, "outilMention");
    EXPECT_EQ(exporter(f, g, "remplacerFichier"), QStringLiteral("Enregistré : facture_notavo.pdf"));
    EXPECT_TRUE(lire(sortie).startsWith("%PDF"));
    // Written by the editor since it opened: no question the second time.
    EXPECT_EQ(exporter(f, g), QStringLiteral("Enregistré : facture_notavo.pdf"));
    // Confirms that no question was left open behind the options sheet.
    EXPECT_EQ(dialogue<QMessageBox>("questionRemplacer"), nullptr);
}

TEST_F(NotavoTest, ImportDImageEtEcritureImpossible)
{
    Fenetre f(1366, 800);
    NotavoScreen* e = ouvrir(f);
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(QColor(250, 250, 240));
    image = dossier() + "/photo.jpg";
    ASSERT_TRUE(photo.save(image, "JPEG"));
    e->_importerImage();
    // Read with no wait: the picture import is finished when the call returns.
    ASSERT_EQ(e->document().pages.size(), 1);
    EXPECT_EQ(qualites, QList<int>{92});
    EXPECT_DOUBLE_EQ(e->document().pages[0].ratio, 800.0 / 600);
    // The picture's bytes become the page as they are, with no second encoding.
    EXPECT_EQ(e->document().pages[0].image, lire(image));
    // A picture gives no output path, so the autosave below has nowhere to write and leaves the
    // documents folder empty even though there is a change.
    EXPECT_FALSE(e->cheminSortie());
    cliquer(e, "outilMention");
    attendre(e->_autosauver());
    const QDir documents(Dossiers::documents());
    EXPECT_TRUE(documents.entryList({"notavo_*.pdf"}).isEmpty());
    const QString titre = exporter(f, e);
    const QStringList ecrits = documents.entryList({"notavo_*.pdf"});
    ASSERT_EQ(ecrits.size(), 1);
    EXPECT_EQ(titre, QStringLiteral("Enregistré : ") + ecrits.first());
    // The first export makes up the name: notavo_, thirteen digits, .pdf.
    EXPECT_TRUE(QRegularExpression("^notavo_\\d{13}\\.pdf$").match(ecrits.first()).hasMatch());
    // The second export keeps the path chosen by the first: same title, one file and no question.
    EXPECT_EQ(exporter(f, e), titre);
    EXPECT_EQ(documents.entryList({"notavo_*.pdf"}).size(), 1);
    EXPECT_EQ(dialogue<QMessageBox>("questionRemplacer"), nullptr);
    e->_ouvrirDossier();
    EXPECT_EQ(ouverts.last(), Dossiers::documents());
    // "Partager" hands the PDF over as notavo.pdf; "Ouvrir le PDF" opens the written file.
    e->_exporter();
    ASSERT_TRUE(attendreQue([&] { return f.superpose<FeuilleBas>("FeuilleOptionsPdf") != nullptr; }, 60000));
    cliquer(f.superpose<FeuilleBas>("FeuilleOptionsPdf"), "partagerPdf");
    ASSERT_EQ(partages.size(), 1);
    EXPECT_EQ(QFileInfo(partages.first()).fileName(), "notavo.pdf");
    EXPECT_TRUE(lire(partages.first()).startsWith("%PDF"));
    // The next export has to wait until this one has ended with its sheet.
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    e->_exporter();
    ASSERT_TRUE(attendreQue([&] { return f.superpose<FeuilleBas>("FeuilleOptionsPdf") != nullptr; }, 60000));
    cliquer(f.superpose<FeuilleBas>("FeuilleOptionsPdf"), "ouvrirPdf");
    EXPECT_EQ(ouverts.last(), documents.filePath(ecrits.first()));
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));

    // Unreadable picture and PDF: messages, and the document stays.
    ecrire(dossier() + "/casse.png", "pas une image");
    image = dossier() + "/casse.png";
    e->_importerImage();
    EXPECT_TRUE(f.aAffiche("Image illisible."));
    ecrire(dossier() + "/casse.pdf", "pas un pdf");
    // The helper returns on failure too; the message and the unchanged counts below show that the
    // old page and its mention survived.
    importer(e, dossier() + "/casse.pdf");
    EXPECT_TRUE(f.aAffiche("Import PDF impossible."));
    EXPECT_EQ(e->document().pages.size(), 1);
    EXPECT_EQ(e->document().elems.size(), 1);

    // The output cannot be written (a folder stands where the file goes): the sheet offers
    // sharing only, and nothing is lost.
    importer(e, creerPdf("verrou.pdf", {{595, 842}}));
    // A folder with the output's name exists, so the question comes, and the write that follows
    // "Remplacer" cannot succeed.
    ASSERT_TRUE(QDir().mkpath(dossier() + "/verrou_notavo.pdf"));
    cliquer(e, "outilMention");
    EXPECT_EQ(exporter(f, e, "remplacerFichier"), QStringLiteral("Document prêt"));
    EXPECT_TRUE(QFileInfo(dossier() + "/verrou_notavo.pdf").isDir());
    // The document still counts as changed after the failed write, so a later save has something
    // to do.
    EXPECT_TRUE(e->modifie());
}

TEST_F(NotavoTest, PoliceOutilsEtTailles)
{
    Fenetre f(1366, 800);
    NotavoScreen* e = ouvrir(f);
    importer(e, creerPdf("lettre.pdf", {{595, 842}}));
    cliquer(e, "outilMention");
    cliquer(e, "outilMention");
    choisirPolice(f, e, "Lato", "Cet élément seulement");
    EXPECT_EQ(e->document().elems[1].police, QString("Lato"));
    choisirPolice(f, e, "Noto Sans", "Toutes les mentions");
    EXPECT_EQ(e->police(), "Noto Sans");
    // Applying a font to every mention sets the default and clears the elements' own fonts; the
    // Lato chosen above must not survive.
    EXPECT_FALSE(e->document().elems[0].police);
    EXPECT_FALSE(e->document().elems[1].police);
    // The font sheet opens at 60 % of the window and is dragged up to 92 %, no further.
    e->_choisirPolice();
    auto* polices = f.superpose<FeuilleBas>("FeuillePolices");
    ASSERT_NE(polices, nullptr);
    // 60 % of the 800-pixel window.
    EXPECT_EQ(polices->panneau()->height(), 480);
    auto* titre = trouver<QLabel>(polices, "titreFeuille");
    glisser(titre, {20, 10}, {20, -160});
    EXPECT_NEAR(polices->panneau()->height(), 650, 1);   // 0.6 + 170 / 800
    // 410 pixels further up would pass 1000; the panel stops at 0.92 x 800 = 736.
    glisser(titre, {20, 10}, {20, -400});
    EXPECT_EQ(polices->panneau()->height(), 736);
    polices->fermer();
    ASSERT_TRUE(attendreQue([&] { return f.superpose<FeuilleBas>("FeuillePolices") == nullptr; }));
    // With a mask selected the default changes and no scope is asked.
    cliquer(e, "outilMasquer");
    choisirPolice(f, e, "Roboto", {});
    ASSERT_TRUE(attendreQue([e] { return e->police() == "Roboto"; }));
    EXPECT_EQ(f.superpose<FeuilleBas>("FeuillePortee"), nullptr);

    e->selectionner(0);
    // The buttons stop at 0.12, so the step from 0.118 is cut short and the next one changes
    // nothing. A typed size can go beyond, up to 0.3, as the dialog below shows.
    e->modifierSelection([](Elem& m) { m.taille = 0.118; });
    cliquer(e, "agrandirTaille");
    EXPECT_DOUBLE_EQ(e->document().elems[0].taille, 0.12);
    cliquer(e, "agrandirTaille");
    EXPECT_DOUBLE_EQ(e->document().elems[0].taille, 0.12);
    e->modifierSelection([](Elem& m) { m.taille = 0.015; });
    cliquer(e, "reduireTaille");
    EXPECT_NEAR(e->document().elems[0].taille, 0.012, 1e-12);

    e->_saisirTaille();
    avecDialogue<DialogueTaille>("DialogueTaille", [](DialogueTaille* d) {
        // 300 points would be 0.356 of the page height; it is cut to 0.3, shown as 253 pt since
        // 0.3 x 842 = 252.6.
        d->champ()->setText("300");
        QTest::mouseClick(d->findChild<QPushButton*>("okTaille"), Qt::LeftButton);
    });
    ASSERT_TRUE(attendreQue([e] { return e->document().elems[0].taille == 0.3; }));
    EXPECT_EQ(trouver<QPushButton>(e, "chipTaille")->text(), "253 pt");
    e->_saisirTaille();
    avecDialogue<DialogueTaille>("DialogueTaille", [](DialogueTaille* d) {
        // Decimals are refused: the dialog closes and the size keeps its previous value.
        d->champ()->setText("12.5");
        QTest::mouseClick(d->findChild<QPushButton*>("okTaille"), Qt::LeftButton);
    });
    // The flow has ended once it has let go of its dialog.
    ASSERT_TRUE(attendreQue([e] { return e->findChildren<DialogueTaille*>().isEmpty(); }));
    EXPECT_DOUBLE_EQ(e->document().elems[0].taille, 0.3);

    cliquer(e, "supprimerElement");
    EXPECT_FALSE(e->document().sel);
    // Two mentions and a mask, less the selected mention.
    EXPECT_EQ(e->document().elems.size(), 2);

    // The page turns in a worker; its mentions turn with it.
    cliquer(e, "pivoterPage");
    EXPECT_TRUE(e->occupe());
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    EXPECT_NEAR(e->document().pages[0].ratio, 842.0 / 595, 0.01);
    // Element 0 is now the second mention, still at its starting place (0.1, 0.12): the turn takes
    // it to (1 - 0.12, 0.1).
    EXPECT_NEAR(e->document().elems[0].x, 0.88, 1e-9);
    EXPECT_NEAR(e->document().elems[0].y, 0.1, 1e-9);
    e->_supprimerPage();
    EXPECT_TRUE(f.aAffiche("Le document doit garder au moins une page."));
    e->_nouveauDocument();
    EXPECT_EQ(trouver<QStackedWidget>(e, "pagesNotavo")->currentWidget()->objectName(), "_accueil");
    // The chosen default font outlives the document; the pages and elements do not.
    EXPECT_EQ(e->police(), "Roboto");
}

TEST_F(NotavoTest, SignatureImporteeSansFondEtReglages)
{
    Fenetre f(1366, 800);
    NotavoScreen* e = ouvrir(f);
    importer(e, creerPdf("acte.pdf", {{595, 842}}));
    QImage scan(200, 80, QImage::Format_RGB32);
    // Light grey paper of 240 lies between the two thresholds used below, 200 and 250, so the
    // threshold decides whether it stays.
    scan.fill(QColor(240, 240, 240));
    QPainter p(&scan);
    p.fillRect(QRect(20, 30, 160, 10), QColor(10, 10, 60));
    p.end();
    image = dossier() + "/signature.png";
    ASSERT_TRUE(scan.save(image));
    e->_importerSignature();
    ASSERT_TRUE(attendreQue([e] { return e->document().elems.size() == 1 && !e->occupe(); }));
    const Elem& s = e->document().elems[0];
    // A signature is asked for at full quality, where a page picture is asked for at 92.
    EXPECT_EQ(qualites.last(), 100);
    EXPECT_TRUE(s.sansFond);
    // The bytes as taken are kept beside the cleaned picture, which is what lets the switch below
    // bring them back.
    EXPECT_EQ(s.imageSource, lire(image));
    // Pixel (5, 5) is paper: the ink runs from (20, 30) to (180, 40).
    EXPECT_EQ(QImage::fromData(s.image).pixelColor(5, 5).alpha(), 0);
    ASSERT_NE(trouver<QWidget>(e, "curseurSeuil"), nullptr);
    capture(e, "notavo_signature_1366.png");

    // Off: the picture as taken; on again: cleaned with the current threshold.
    cliquer(e, "sansFond");
    ASSERT_TRUE(attendreQue([e] { return !e->document().elems[0].sansFond && !e->occupe(); }));
    EXPECT_EQ(e->document().elems[0].image, lire(image));
    // The threshold slider exists only while the background removal is on.
    EXPECT_EQ(trouver<QWidget>(e, "curseurSeuil"), nullptr);
    e->modifierSelection([](Elem& m) { m.seuil = 250; });
    cliquer(e, "sansFond");
    ASSERT_TRUE(attendreQue([e] { return e->document().elems[0].sansFond && !e->occupe(); }));
    // 240 is not above 250, so the paper stays opaque although the cleaning is on.
    EXPECT_EQ(QImage::fromData(e->document().elems[0].image).pixelColor(5, 5).alpha(), 255);
    e->modifierSelection([](Elem& m) { m.seuil = 200; }, false);
    attendre(e->_retraiterSignature());
    // Back at 200 the paper is above the threshold again and turns transparent.
    EXPECT_EQ(QImage::fromData(e->document().elems[0].image).pixelColor(5, 5).alpha(), 0);

    // A drawn signature has only its size.
    e->_dessinerSignature();
    avecDialogue<SignaturePad>("SignaturePad", [](SignaturePad* pad) {
        glisser(pad->zone(), {40, 100}, {300, 60});
        // Clearing removes the stroke, and the confirm button goes dead again as on an empty pad.
        QTest::mouseClick(pad->findChild<QPushButton*>("effacerSignature"), Qt::LeftButton);
        EXPECT_FALSE(pad->findChild<QPushButton*>("validerSignature")->isEnabled());
        QTest::mouseClick(pad->findChild<QPushButton*>("annulerSignature"), Qt::LeftButton);
    });
    ASSERT_TRUE(attendreQue([e] { return e->findChildren<SignaturePad*>().isEmpty(); }));
    // Cancelling adds nothing: the imported signature is still the one element.
    EXPECT_EQ(e->document().elems.size(), 1);
}

TEST_F(NotavoTest, DispositionsGestesEtZoom)
{
    Fenetre f(1366, 800);
    NotavoScreen* e = ouvrir(f);
    importer(e, creerPdf("plan.pdf", {{595, 842}}));
    auto* corps = trouver<QStackedWidget>(e, "_corps");
    ASSERT_NE(corps, nullptr);
    EXPECT_EQ(corps->currentWidget()->objectName(), "deuxVolets");
    f.fenetre->resize(899, 800);
    f.nav->setGeometry(0, 0, 899, 800);
    // The layout follows the body's width, so the test waits until the body has really been
    // resized before it reads which one is shown.
    ASSERT_TRUE(attendreQue([&] { return corps->width() == 899; }));
    EXPECT_EQ(corps->currentWidget()->objectName(), "unVolet");
    f.fenetre->resize(900, 800);
    f.nav->setGeometry(0, 0, 900, 800);
    ASSERT_TRUE(attendreQue([&] { return corps->width() == 900; }));
    // The limit is 900 pixels: at 899 there is one pane, at 900 there are two.
    EXPECT_EQ(corps->currentWidget()->objectName(), "deuxVolets");

    f.fenetre->resize(600, 900);
    f.nav->setGeometry(0, 0, 600, 900);
    ASSERT_TRUE(attendreQue([&] { return corps->currentWidget()->objectName() == "unVolet"; }));
    // The mask is added first and the mention after it, which leaves the mention selected and the
    // mask, element 0, free for the drag below.
    cliquer(e, "outilMasquer");
    cliquer(e, "outilMention");
    auto* canevas = trouver<CanevasPage>(e, "canevasEtroit");
    // The element's view must be visible in the narrow canvas before the mouse events are sent to
    // it.
    ASSERT_TRUE(attendreQue([&] { return canevas->vue(0) && canevas->vue(0)->isVisible(); }));
    // Dragging the mask (not selected) selects it and moves it in one gesture.
    VueElement* masque = canevas->vue(0);
    ASSERT_NE(masque, nullptr);
    const QRectF boite = canevas->boitePage();
    const QPointF avant(e->document().elems[0].x, e->document().elems[0].y);
    // The travel is a tenth of the page's displayed width and a twentieth of its height, so the
    // position must change by 0.1 and 0.05. Cutting to whole pixels explains the margin of 0.01.
    glisser(masque, QPoint(5, 5), QPoint(5 + int(boite.width() * 0.1), 5 + int(boite.height() * 0.05)));
    EXPECT_EQ(e->document().sel, 0);
    EXPECT_NEAR(e->document().elems[0].x, avant.x() + 0.1, 0.01);
    EXPECT_NEAR(e->document().elems[0].y, avant.y() + 0.05, 0.01);
    auto* poignee = trouver<QWidget>(canevas, "poigneeRedim");
    // The resize handle is there because the drag selected the mask.
    ASSERT_TRUE(poignee->isVisible());
    const double largeur = e->document().elems[0].largeur;
    glisser(poignee, QPoint(10, 10), QPoint(10 + int(boite.width() * 0.1), 10));
    // The mask goes from 0.4 to about 0.5 wide; the handle moves sideways only.
    EXPECT_NEAR(e->document().elems[0].largeur, largeur + 0.1, 0.01);
    capture(e, "notavo_edition_600.png");

    cliquer(e, "segmentApercu");
    EXPECT_TRUE(e->apercu());
    EXPECT_FALSE(canevas->editable());
    EXPECT_FALSE(poignee->isVisible());
    // The preview hides the editing handles but keeps the selection.
    EXPECT_EQ(e->document().sel, 0);
    capture(e, "notavo_apercu_600.png");
    cliquer(e, "outilMention");
    // Adding a mention leaves the preview, so the new element can be edited at once.
    EXPECT_FALSE(e->apercu());
    capture(e, "notavo_mention_600.png");

    for (int i = 0; i < 5; ++i) cliquer(canevas, "zoomPlus");
    // Each step multiplies by 1.25, and 1.25 to the fifth is 3.0517578125.
    EXPECT_NEAR(canevas->echelle(), 3.0517578125, 1e-9);
    for (int i = 0; i < 5; ++i) cliquer(canevas, "zoomPlus");
    // The ninth step would reach 7.45, so the zoom is held at 6.
    EXPECT_DOUBLE_EQ(canevas->echelle(), 6);
    for (int i = 0; i < 12; ++i) cliquer(canevas, "zoomMoins");
    // Twelve steps down end at 1, the fitted page, and go no lower.
    EXPECT_DOUBLE_EQ(canevas->echelle(), 1);
    cliquer(canevas, "zoomPlus");
    cliquer(canevas, "zoomAjuster");
    EXPECT_DOUBLE_EQ(canevas->echelle(), 1);
}

TEST_F(NotavoTest, OuvertParLaTuileOutils)
{
    Fenetre f(1366, 800);
    auto* accueil = new QWidget;
    // The route is compared with this name at the end, when the back button has returned to this
    // page.
    accueil->setObjectName("accueil");
    f.nav->push(accueil);
    showAideSheet(accueil, false, [] {});
    auto* s = f.superpose<FeuilleBas>("FeuilleAide");
    ASSERT_NE(s, nullptr);
    trouver<QTabWidget>(s, "ongletsAide")->setCurrentIndex(2);
    cliquer(trouver<QWidget>(s, "_OutilsTabView"), "outilNotavoScreen");
    ASSERT_TRUE(attendreQue([&] { return f.route() == "NotavoScreen"; }));
    auto* e = qobject_cast<NotavoScreen*>(f.courant());
    // The cast gives null if the page reached is of another type, which stops the test before e is
    // used.
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(attendreQue([e] { return e->pret(); }, 20000));
    // Opened this way the editor starts empty, with nothing imported.
    EXPECT_TRUE(e->document().pages.isEmpty());
    cliquer(e, "retour");
    EXPECT_EQ(f.route(), "accueil");
}
}
}
