#include "reporting/templates/ReportTemplate.h"

TReportTemplate::TReportTemplate(QObject *parent) : QObject(parent) {}

TReportTemplate::~TReportTemplate() = default;
