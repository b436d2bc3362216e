// Another program seeding a grid's stored layout, for the race tests:
//   layout_probe <data setting> <form> <grid>
// connects, prints "ready", waits for a line on stdin, then stores the master
// layout of a grid with the columns LabNo, Customer_code and Amount
// (LoadDGColumns) and prints "done".
#include "platform/data/DbGrid.h"
#include "platform/ui/ScriptedSeam.h"
#include "tests/support/TestApp.h"

#include <QApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: layout_probe <data setting> <form> <grid>\n");
        return 1;
    }
    ui::ScriptedSeam user;
    try {
        auto db = data::Db::open(args.at(1), QStringLiteral("probe"));
        testsupport::ProbeApp program(*db);  // the program's parts as the program wires them
        TdmXUtilDG &dg = program.gridLayoutModule;
        data::MemDataset rows;
        for (const char *name : {"LabNo", "Customer_code", "Amount"}) rows.addField({name, data::ColType::Text, 20});
        rows.open();
        data::DataSource source(&rows);
        QWidget form;
        form.setObjectName(args.at(2));
        auto *grid = new data::DbGrid(&form);
        grid->setObjectName(args.at(3));
        grid->setDataSource(&source);
        grid->columns().set({{QStringLiteral("LabNo"), {}, 80}, {QStringLiteral("Customer_code"), {}, 90},
                             {QStringLiteral("Amount"), {}, 70}});
        std::printf("ready\n");
        std::fflush(stdout);
        std::string go;
        std::getline(std::cin, go);
        dg.LoadDGColumns(args.at(2), *grid);
        std::printf("done\n");
        std::fflush(stdout);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    return user.texts().isEmpty() ? 0 : 2;
}
