/*
 * Base class for the report templates. It supplies the owner's name and address from the
 * application's owner table, the print-control document identifier, and logo and signature
 * pictures read from files that settings name. The add helpers place these as computed text or
 * images whose values are fetched when the band prints, so settings changed between prints show on
 * the next print.
 */
#include "reporting/templates/ReportTemplate.h"

#include "core/OwnerAddress.h"
#include "core/dmXAppl.h"
#include "core/StartupValues.h"
#include "core/ktUtil.h"
#include "platform/data/Dataset.h"
#include "reporting/printing/PrintCtrlPort.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace {

// A picture file named by a setting, read again only when the file changed.
class PictureSetting {
public:
    explicit PictureSetting(const char *setting) : setting_(QString::fromLatin1(setting)) {}

    // Returns a null image when there is no application or connection, when reading the setting
    // throws, or when the setting is blank.
    QImage picture()
    {
        if (!dmXAppl || !dmXAppl->connection()) return {};
        QString path;
        try {
            path = dmXAppl->ApplVarWithDefault(setting_, QString()).trimmed();
        } catch (const std::exception &) {
            return {};
        }
        if (path.isEmpty()) return {};
        const QFileInfo info(path);
        const QDateTime stamp = info.lastModified();
        // The cache is refreshed when the path, modification time or size differs; size_ starts at
        // -1 so the first call always reads. A file that cannot be read caches a null image until
        // one of the three changes.
        if (path != path_ || stamp != stamp_ || info.size() != size_) {
            path_ = path;
            stamp_ = stamp;
            size_ = info.size();
            QImageReader reader(path);
            // Applies the orientation stored in the image file.
            reader.setAutoTransform(true);
            image_ = reader.read();
        }
        return image_;
    }

private:
    QString setting_;
    QString path_;
    QDateTime stamp_;
    qint64 size_ = -1;
    QImage image_;
};

}  // namespace

TReportTemplate::TReportTemplate(QObject *parent) : TPrintedReport(parent) {}

TReportTemplate::~TReportTemplate() = default;

QString TReportTemplate::OwnerAddressText()
{
    if (!dmXAppl || !dmXAppl->connection()) return {};
    QStringList lines;
    FormatOwnerAddress(*dmXAppl->tblOwner_, lines);
    return lines.join(QLatin1Char('\n'));
}

QString TReportTemplate::OwnerBusName()
{
    if (!dmXAppl || !dmXAppl->connection()) return {};
    data::Dataset &owner = *dmXAppl->tblOwner_;
    ktuCheckActive(owner);
    // An empty owner table, or one without OwnerBusName, gives an empty name.
    const data::Field *f = owner.isEmpty() ? nullptr : owner.findField(QStringLiteral("OwnerBusName"));
    return f ? f->asString() : QString();
}

QString TReportTemplate::PrintCtrlDocIdent()
{
    const TPrintCtrlPort *pc = printCtrlPort();
    return pc ? pc->DocIdent() : QString();
}

QImage TReportTemplate::Logo()
{
    // A configured logo picture is used when it loads; only otherwise is the drawn mark returned.
    if (QImage own = LogoPicture(); !own.isNull()) return own;
    // A drop of water over two waves, drawn once.
    static const QImage mark = [] {
        const int side = 256;
        QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath drop;
        drop.moveTo(128, 12);
        drop.cubicTo(150, 70, 212, 120, 212, 166);
        drop.cubicTo(212, 214, 174, 246, 128, 246);
        drop.cubicTo(82, 246, 44, 214, 44, 166);
        drop.cubicTo(44, 120, 106, 70, 128, 12);
        p.fillPath(drop, QColor(0x1f, 0x5f, 0xa8));
        QPen wave(Qt::white, 12, Qt::SolidLine, Qt::RoundCap);
        p.setPen(wave);
        for (int y : {168, 204}) {
            QPainterPath w;
            w.moveTo(72, y);
            w.cubicTo(96, y - 16, 112, y - 16, 128, y);
            w.cubicTo(144, y + 16, 160, y + 16, 184, y);
            p.drawPath(w);
        }
        return img;
    }();
    return mark;
}

QImage TReportTemplate::LogoPicture()
{
    // A function-level static, so there is one cache per setting, shared by every template.
    static PictureSetting logo(kLogoSetting);
    return logo.picture();
}

QImage TReportTemplate::SignaturePicture()
{
    static PictureSetting signature(kSignatureSetting);
    return signature.picture();
}

report::Text &TReportTemplate::addOwnerAddress(report::Band &band, double x, double y, double w, double h)
{
    report::Text &t = band.addComputed(x, y, w, h, [] { return OwnerAddressText(); });
    // Stretches so that a multi-line address is not cut off at h.
    t.autoStretch = true;
    return t;
}

report::Image &TReportTemplate::addLogo(report::Band &band, double x, double y, double w, double h)
{
    report::Image &i = band.addImage(x, y, w, h);
    i.source = [] { return Logo(); };
    return i;
}

report::Image &TReportTemplate::addSignature(report::Band &band, double x, double y, double w, double h)
{
    report::Image &i = band.addImage(x, y, w, h);
    // The signature is shown only when SignedPdf() is true; otherwise the image is empty.
    i.source = [this] { return SignedPdf() ? SignaturePicture() : QImage(); };
    return i;
}

report::Text &TReportTemplate::addTotalPages(report::Band &band, double x, double y, double w, double h)
{
    // The engine lays the whole output out before painting it, so the total
    // is the true one on every output, a silent print-control call included.
    return band.addPageNumber(x, y, w, h, UtilizesPagination() ? QStringLiteral("of %2") : QString());
}

report::Text &TReportTemplate::addReportName(report::Band &band, double x, double y, double w, double h)
{
    // The title is shown only on a developer PC; elsewhere the text is empty.
    return band.addComputed(x, y, w, h, [this] { return ktgisDeveloperPC ? ReportTitle() : QString(); });
}

report::Text &TReportTemplate::addDocIdent(report::Band &band, double x, double y, double w, double h)
{
    return band.addComputed(x, y, w, h, [] { return PrintCtrlDocIdent(); });
}
