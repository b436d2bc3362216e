#include "reporting/templates/ReportTemplate.h"

#include "core/OwnerAddress.h"
#include "core/dmXAppl.h"
#include "core/ktUtil.h"
#include "platform/data/Dataset.h"
#include "reporting/KTPrintCtrl.h"

#include <QPainter>
#include <QPainterPath>

TReportTemplate::TReportTemplate(QObject *parent) : QObject(parent) {}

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
    const data::Field *f = owner.isEmpty() ? nullptr : owner.findField(QStringLiteral("OwnerBusName"));
    return f ? f->asString() : QString();
}

QString TReportTemplate::PrintCtrlDocIdent()
{
    if (!frmPrintCtrl || frmPrintCtrl->mPrintCtrl->recNo() == 0) return {};
    const data::Field *f = frmPrintCtrl->mPrintCtrl->findField(QStringLiteral("PrintCtrlDocIdent"));
    return f ? f->asString() : QString();
}

QImage TReportTemplate::Logo()
{
    // A drop of water over two waves, drawn once.
    static const QImage logo = [] {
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
    return logo;
}
