"""A buildah storage of a scenario's own: what it finds there is what its builds left, and
removing it all touches no other build on this machine."""

import os
import shutil
import subprocess
import sys
import tempfile


def mounted_under(directory):
    with open("/proc/self/mountinfo") as f:
        return any(directory in line for line in f)


class PrivateStorage:
    def __init__(self):
        self.directory = tempfile.mkdtemp(prefix="kelvo-e2e-storage-")
        conf = os.path.join(self.directory, "storage.conf")
        with open(conf, "w") as f:
            # vfs works on any file system under the temporary directory.
            f.write(f'[storage]\ndriver = "vfs"\ngraphroot = "{self.directory}/graph"\n'
                    f'runroot = "{self.directory}/run"\n')
        # Handed to buildah and to the program under test.
        self.env = {"CONTAINERS_STORAGE_CONF": conf}

    def remove(self, timeout):
        """Removes every container and image in it, then the storage itself."""
        for args in (["rm", "--all"], ["rmi", "--all", "--force"]):
            subprocess.run(["buildah", *args], capture_output=True,
                           env={**os.environ, **self.env}, timeout=timeout)
        # A run cut short can leave the host's /dev or /proc bound inside a container: removing
        # the directory then would reach into them.
        if mounted_under(self.directory):
            print(f"something is still mounted under {self.directory}; left in place",
                  file=sys.stderr)
        else:
            shutil.rmtree(self.directory, ignore_errors=True)


def storage_with_base_image(base_image, env, source_dir, timeout):
    """A private storage holding `base_image`, made offline; its variables go into `env`, which
    the scenario's builds and the program under test then use."""
    storage = PrivateStorage()
    env.update(storage.env)
    try:
        subprocess.run([os.path.join(source_dir, "tests/support/make-base-image"), base_image],
                       check=True, capture_output=True, env={**os.environ, **env},
                       timeout=timeout)
    except BaseException:
        storage.remove(timeout)
        raise
    return storage
