#pragma once
// Components a fiscal component links to without owning them (the e-mail
// sender and the MF-e integrator), and the notice a linked component sends
// when it is destroyed, so that no link is left dangling.
//
// A component that links to another registers with FreeNotification and
// unregisters with RemoveFreeNotification; the linked component's destructor
// calls Notification on every registered watcher.
//
// Not thread-safe: components live on the application's thread.

#include <algorithm>
#include <iosfwd>
#include <string>
#include <vector>

#include "StringList.h"

class TDFeComponenteVinculado;

class IDFeObservadorVinculo
{
  public:
    // The component is being destroyed: clear every reference to it.
    virtual void Notification(TDFeComponenteVinculado* AComponent) = 0;

  protected:
    ~IDFeObservadorVinculo() = default;
};

class TDFeComponenteVinculado
{
  public:
    TDFeComponenteVinculado() = default;
    TDFeComponenteVinculado(const TDFeComponenteVinculado&) = delete;
    TDFeComponenteVinculado& operator=(const TDFeComponenteVinculado&) = delete;
    virtual ~TDFeComponenteVinculado()
    {
        const auto observadores = FObservadores;
        FObservadores.clear();
        for (IDFeObservadorVinculo* o : observadores)
            o->Notification(this);
    }

    void FreeNotification(IDFeObservadorVinculo* AObservador)
    {
        if (AObservador &&
            std::find(FObservadores.begin(), FObservadores.end(), AObservador) == FObservadores.end())
            FObservadores.push_back(AObservador);
    }
    void RemoveFreeNotification(IDFeObservadorVinculo* AObservador)
    {
        FObservadores.erase(std::remove(FObservadores.begin(), FObservadores.end(), AObservador),
                            FObservadores.end());
    }

  private:
    std::vector<IDFeObservadorVinculo*> FObservadores;
};

// What a fiscal component needs of the e-mail sender.
class IDFeMail : public TDFeComponenteVinculado
{
  public:
    // Clears the message (recipients, subject, bodies, attachments); the server
    // settings stay.
    virtual void Clear() = 0;
    virtual void AddAddress(const std::string& aEmail, const std::string& aName = {}) = 0;
    virtual void AddCC(const std::string& aEmail, const std::string& aName = {}) = 0;
    virtual void AddBCC(const std::string& aEmail) = 0;
    virtual void AddReplyTo(const std::string& aEmail, const std::string& aName = {}) = 0;
    virtual void SetSubject(const std::string& aSubject) = 0;
    // The HTML body and the plain-text alternative.
    virtual void SetBody(const platform::TStringList& aBody) = 0;
    virtual void SetAltBody(const platform::TStringList& aAltBody) = 0;
    virtual void ClearAttachments() = 0;
    // A file attached under its own name.
    virtual void AddAttachment(const std::string& aFileName) = 0;
    // The stream's content, read from its start, attached under the description.
    virtual void AddAttachment(std::istream& aStream, const std::string& aDescription) = 0;
    // Sends now or on the sender's worker thread, as it is configured.
    virtual void Send() = 0;
};

// The MF-e integrator a fiscal component's web-service calls can go through;
// its operations come with the integrator itself.
class IDFeIntegrador : public TDFeComponenteVinculado
{
};
