"""A private image registry on 127.0.0.1 for push tests: Debian's docker-registry with htpasswd
authentication, marked insecure (plain HTTP) for buildah through a registries.conf of its own.

    with LocalRegistry() as registry:
        env = {**os.environ, **registry.env()}   # CONTAINERS_REGISTRIES_CONF
        registry.write_auth_file(path)           # a login, as `buildah login` would store it
        registry.has_tag("repo", "1")            # what the registry holds, asked over HTTP

Nothing is left behind: the process, its storage and its files go when the block ends."""

import base64
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

START_TIMEOUT = 20


def _free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class LocalRegistry:
    def __init__(self, user="kelvo-tester", password="kelvo-test-password"):
        self.user = user
        self.password = password
        self.port = _free_port()
        self.host = f"127.0.0.1:{self.port}"
        self.directory = None
        self.process = None

    def __enter__(self):
        self.directory = tempfile.mkdtemp(prefix="kelvo-registry-")
        htpasswd = os.path.join(self.directory, "htpasswd")
        hashed = subprocess.run(["htpasswd", "-Bbn", self.user, self.password],
                                capture_output=True, text=True, check=True).stdout
        with open(htpasswd, "w") as f:
            f.write(hashed)
        config = os.path.join(self.directory, "config.yml")
        with open(config, "w") as f:
            f.write(f"""version: 0.1
log:
  level: error
storage:
  filesystem:
    rootdirectory: {self.directory}/storage
http:
  addr: {self.host}
auth:
  htpasswd:
    realm: kelvo-tests
    path: {htpasswd}
""")
        self.registries_conf = os.path.join(self.directory, "registries.conf")
        with open(self.registries_conf, "w") as f:
            f.write(f'[[registry]]\nlocation = "{self.host}"\ninsecure = true\n')
        self.log = open(os.path.join(self.directory, "registry.log"), "w")
        self.process = subprocess.Popen(["docker-registry", "serve", config],
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + START_TIMEOUT
        while not self._answers():
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.__exit__(None, None, None)
                raise RuntimeError(f"docker-registry did not start on {self.host}")
            time.sleep(0.1)
        return self

    def __exit__(self, *exc):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.directory is not None:
            self.log.close()
            shutil.rmtree(self.directory, ignore_errors=True)
        return False

    def _answers(self):
        try:
            urllib.request.urlopen(f"http://{self.host}/v2/", timeout=1)
        except urllib.error.HTTPError as error:
            return error.code == 401  # up, and asking for credentials
        except OSError:
            return False
        return True

    def env(self):
        """What buildah needs in its environment to reach this registry over plain HTTP."""
        return {"CONTAINERS_REGISTRIES_CONF": self.registries_conf}

    def write_auth_file(self, path, password=None):
        """An auth file as `buildah login` writes it, for this registry."""
        secret = f"{self.user}:{self.password if password is None else password}"
        with open(path, "w") as f:
            json.dump({"auths": {self.host: {"auth": base64.b64encode(secret.encode()).decode()}}},
                      f)
        os.chmod(path, 0o600)

    def tags(self, repository):
        """The tags the registry holds for `repository`; empty when it holds none."""
        request = urllib.request.Request(f"http://{self.host}/v2/{repository}/tags/list")
        secret = base64.b64encode(f"{self.user}:{self.password}".encode()).decode()
        request.add_header("Authorization", f"Basic {secret}")
        try:
            with urllib.request.urlopen(request, timeout=5) as answer:
                return json.load(answer).get("tags") or []
        except urllib.error.HTTPError as error:
            if error.code == 404:
                return []
            raise
