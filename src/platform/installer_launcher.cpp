#include "platform/installer_launcher.h"

#include <QProcess>

namespace tv::platform {

Status ProcessInstallerLauncher::start(const InstallerLaunch& launch) {
  QProcess process;
  process.setProgram(QString::fromStdString(launch.program));
  QStringList arguments;
  for (const auto& argument : launch.arguments) arguments << QString::fromStdString(argument);
  process.setArguments(arguments);
  if (!process.startDetached()) return Status::failure(process.errorString().toStdString());
  return success();
}

}  // namespace tv::platform
