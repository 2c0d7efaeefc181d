import { useEffect, useState } from "react";
import { getAppName, getAppVersion } from "../host/app-info";
import { hostPlatform } from "../host/bridge";

const loadingText = "Chargement...";
const unknownVersion = "Inconnue";
const unknownName = "Application";

export interface VersionLabelProps {
  className?: string;
  /** Writes "v" before the version. */
  showPrefix?: boolean;
  /** Also asks for the application's name and shows it first. */
  showName?: boolean;
}

/** One line: the application's name, its version and the platform, as the host reports them. */
export function VersionLabel({ className = "", showPrefix = true, showName = false }: VersionLabelProps) {
  const [version, setVersion] = useState<string>();
  const [name, setName] = useState<string>();
  const [loading, setLoading] = useState(true);

  useEffect(() => {
    // Answers that come after the view has gone, or after a newer request, are dropped.
    let current = true;
    Promise.all([getAppVersion(), showName ? getAppName() : Promise.resolve("")])
      .then(
        ([appVersion, appName]) => {
          if (!current) return;
          setVersion(appVersion);
          setName(appName);
        },
        (error: unknown) => {
          console.error("Erreur lors de la récupération des informations de l'application:", error);
          if (!current) return;
          setVersion(unknownVersion);
          setName(unknownName);
        },
      )
      .finally(() => {
        if (current) setLoading(false);
      });
    return () => {
      current = false;
    };
  }, [showName]);

  const line = loading
    ? loadingText
    : (showName && name ? name + " " : "") + (showPrefix ? "v" : "") + version + " " + hostPlatform();
  return <span className={("version-label " + className).trim()}>{line}</span>;
}
